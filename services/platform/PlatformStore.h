// The platform server's data in one SQLite file: the players it has seen (from their tokens), game starts,
// the event log, each player's stored avatar, and the score server's player records. Every statement binds
// its values as parameters; nothing from a request is ever spliced into SQL text. One connection, used under
// a lock: the server's handlers are short, and SQLite's write-ahead log keeps each write cheap.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace sky::platformserver {

struct EventRecord {
  std::string gameId;
  std::string subject;  // empty: sent without a login
  std::string deviceId;
  std::string platform;
  std::string version;
  std::string eventType;
  int32_t score = 0;
  std::string attrData;  // the attribute block as JSON text, empty when absent
};

struct RankRow {
  std::string subject;
  std::string name;
  int64_t highest = 0;
  int64_t total = 0;
  int32_t rank = 0;
};

struct ScoreStats {
  int64_t count = 0;
  int64_t highest = 0;
  int64_t lowest = 0;
  double average = 0;
  int64_t total = 0;
};

struct AvatarRow {
  std::string type;
  std::string action;
  std::string data;
};

struct ScorePlayer {
  int64_t id = 0;
  std::string username;
  std::string firstName;
  std::string lastName;
  int64_t coins = 0;
  int64_t highScore = 0;
  int64_t wins = 0;
  int64_t matches = 0;
};

class PlatformStore {
 public:
  PlatformStore() = default;
  ~PlatformStore();
  PlatformStore(const PlatformStore&) = delete;
  PlatformStore& operator=(const PlatformStore&) = delete;

  // Opens (or creates) the file and its tables. ":memory:" keeps everything in memory. False with `error`.
  bool Open(const std::string& path, std::string& error);

  // Each write returns false (and logs) when SQLite refuses it.
  bool RecordPlayer(const std::string& subject, const std::string& name);
  bool RecordStart(const std::string& gameId, const std::string& subject, const std::string& deviceId,
                   const std::string& platform, const std::string& version);
  bool RecordEvent(const EventRecord& event);
  int64_t EventCount();

  // Logged-in players' events of one type, best score first (ties: the larger total, then who got there
  // first), with their rank from 1.
  std::vector<RankRow> Ranking(const std::string& gameId, const std::string& eventType, int limit);
  ScoreStats PlayerStats(const std::string& gameId, const std::string& subject, const std::string& eventType);

  std::optional<AvatarRow> Avatar(const std::string& subject);
  bool SetAvatar(const std::string& subject, const AvatarRow& avatar);

  // The score server's record of the player with this token subject, made on the first sign-in.
  std::optional<ScorePlayer> SignIn(const std::string& subject, const std::string& username);
  std::optional<ScorePlayer> ScorePlayerNamed(const std::string& username);
  // Owner check for the score server: the token subject the username was signed in with.
  std::string SubjectOf(const std::string& username);
  std::optional<int64_t> RaiseHighScore(const std::string& username, int64_t score);
  std::optional<int64_t> SetCoins(const std::string& username, int64_t coins);
  std::optional<int64_t> AddCoins(const std::string& username, int64_t coins);
  std::optional<ScorePlayer> RecordMatch(const std::string& username, bool won);
  std::vector<ScorePlayer> TopScores(int limit);
  std::vector<ScorePlayer> TopMultiplayer(int limit);
  // 1-based place of the player in the score list; 0 when unknown.
  int64_t ScoreRank(const std::string& username);

 private:
  class Statement;
  bool Exec(const char* sql, std::string& error);
  std::optional<ScorePlayer> ScorePlayerWhere(const char* column, const std::string& value);
  std::vector<ScorePlayer> Players(const char* whereAndOrder, int limit);
  std::optional<int64_t> WriteCoins(const std::string& username, int64_t coins);

  sqlite3* db_ = nullptr;
  std::mutex mutex_;
  // Names already written, so a player's every call does not rewrite the same row.
  std::unordered_map<std::string, std::string> knownNames_;
};

}  // namespace sky::platformserver
