/*
 * Turns each store call into one or a few SQL statements over a single SQLite connection. Open
 * must succeed first, since the other calls prepare their statements on the connection it leaves
 * in db_. Public methods take mutex_, directly or through Players, and then use a Statement that
 * is prepared, bound, stepped and finalised within the call. ScorePlayerWhere and WriteCoins leave
 * the locking to their caller, so that a method already holding the lock can combine them; calling
 * a public method there would deadlock, as the mutex is not recursive. Failed statements are
 * logged and come back as false, an empty optional, zero or an empty result.
 */
#include "services/platform/PlatformStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <climits>

#include <fmt/format.h>

#include "platform/core/Log.h"

namespace sky::platformserver {

namespace {

// Whole seconds of the system clock, the unit of the `at` and `seen_at` columns.
int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Sums and raises are kept inside 64 bits; what a 32-bit record field shows is clamped where it is written.
int64_t SaturatingAdd(int64_t a, int64_t b) {
  // The room left is tested before adding, because signed overflow is undefined in C++. With a =
  // INT64_MAX - 1 and b = 5 the limit is INT64_MAX - 5, which a exceeds, so the result is
  // INT64_MAX.
  if (b > 0 && a > INT64_MAX - b) return INT64_MAX;
  if (b < 0 && a < INT64_MIN - b) return INT64_MIN;
  return a + b;
}

// Run on each Open, so every statement must be harmless on a file that already has its tables. IF
// NOT EXISTS also means that a column added here does not reach an existing table. AUTOINCREMENT
// keeps score_players ids rising and never reused, so "lower id" means "joined earlier" in the
// tie-breaks. The events index starts with the two columns that Ranking and PlayerStats both
// filter on.
constexpr const char* kSchema = R"sql(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = NORMAL;
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS players (
  subject TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  seen_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS starts (
  id INTEGER PRIMARY KEY,
  game_id TEXT NOT NULL,
  subject TEXT,
  device_id TEXT,
  platform TEXT,
  version TEXT,
  at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS events (
  id INTEGER PRIMARY KEY,
  game_id TEXT NOT NULL,
  subject TEXT,
  device_id TEXT,
  platform TEXT,
  version TEXT,
  event_type TEXT NOT NULL,
  score INTEGER NOT NULL,
  attr_data TEXT,
  at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS events_by_type ON events (game_id, event_type, subject);
CREATE TABLE IF NOT EXISTS avatars (
  subject TEXT PRIMARY KEY,
  type TEXT NOT NULL,
  action TEXT NOT NULL,
  data TEXT NOT NULL,
  at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS score_players (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  subject TEXT NOT NULL UNIQUE,
  username TEXT NOT NULL UNIQUE,
  first_name TEXT NOT NULL DEFAULT '',
  last_name TEXT NOT NULL DEFAULT '',
  coins INTEGER NOT NULL DEFAULT 0,
  high_score INTEGER NOT NULL DEFAULT 0,
  wins INTEGER NOT NULL DEFAULT 0,
  matches INTEGER NOT NULL DEFAULT 0
);
)sql";

// Statement::Player reads these by position, so the order here and there must change together.
constexpr const char* kScorePlayerColumns =
    "id, username, first_name, last_name, coins, high_score, wins, matches";

}  // namespace

// A prepared statement with its values bound by position; finalised when it goes out of scope.
class PlatformStore::Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    // After a failed prepare stmt_ is null: the binds do nothing and Step answers SQLITE_ERROR, so
    // callers need to check only the final result.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      Log::Error(fmt::format("platform store: cannot prepare a statement: {}", sqlite3_errmsg(db)));
      stmt_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // SQLite numbers parameters from 1, hence the increment before use; the chain of binds must
  // follow the order of the question marks. SQLITE_TRANSIENT makes SQLite take its own copy, so
  // the text may be a temporary.
  Statement& Bind(const std::string& text) {
    if (stmt_) sqlite3_bind_text(stmt_, ++index_, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // An empty text is stored as NULL (no login, no attribute block).
  Statement& BindOrNull(const std::string& text) {
    if (text.empty()) {
      if (stmt_) sqlite3_bind_null(stmt_, ++index_);
      return *this;
    }
    return Bind(text);
  }
  Statement& Bind(int64_t value) {
    if (stmt_) sqlite3_bind_int64(stmt_, ++index_, value);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() {
    if (!stmt_) return SQLITE_ERROR;
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
      Log::Error(fmt::format("platform store: a statement failed: {}", sqlite3_errmsg(db_)));
    return rc;
  }
  // For statements that yield no rows. One with RETURNING answers SQLITE_ROW first and would count
  // as failed here, so those callers use Step.
  bool Run() { return Step() == SQLITE_DONE; }
  int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  double Real(int column) const { return sqlite3_column_double(stmt_, column); }
  std::string Text(int column) const {
    // The text is fetched before its byte count, because fetching may convert the value and change
    // its length. Using the count keeps embedded zero bytes; a NULL column becomes an empty
    // string.
    const unsigned char* t = sqlite3_column_text(stmt_, column);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
  }
  ScorePlayer Player() const {
    return {Int(0), Text(1), Text(2), Text(3), Int(4), Int(5), Int(6), Int(7)};
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  int index_ = 0;
};

PlatformStore::~PlatformStore() {
  if (db_) sqlite3_close_v2(db_);
}

// Runs a script of several statements. The message is allocated by SQLite and must go back through
// sqlite3_free, which accepts null. Statements that ran before a failing one stay in effect.
bool PlatformStore::Exec(const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = message ? message : "unknown SQLite error";
  sqlite3_free(message);
  return false;
}

bool PlatformStore::Open(const std::string& path, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    // SQLite normally hands out a handle even when opening fails. Its message is read before the
    // handle is closed, and db_ is then reset so that the destructor does not close it again.
    error = fmt::format("cannot open {}: {}", path, db_ ? sqlite3_errmsg(db_) : "out of memory");
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    return false;
  }
  // A file the process may not write opens read-only without complaint; every write would then fail later.
  if (sqlite3_db_readonly(db_, "main") == 1) {
    error = fmt::format("{} is read-only", path);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return false;
  }
  // Waits up to 5 seconds for a lock held by another connection to the file instead of failing at
  // once.
  sqlite3_busy_timeout(db_, 5000);
  if (!Exec(kSchema, error)) {
    error = fmt::format("cannot set up {}: {}", path, error);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return false;
  }
  return true;
}

bool PlatformStore::RecordPlayer(const std::string& subject, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A name this process has already written needs no SQL, so seen_at moves only on a player's
  // first call in this run or when the name changes.
  if (auto known = knownNames_.find(subject); known != knownNames_.end() && known->second == name) return true;
  Statement s(db_,
              "INSERT INTO players (subject, name, seen_at) VALUES (?, ?, ?) "
              "ON CONFLICT (subject) DO UPDATE SET name = excluded.name, seen_at = excluded.seen_at");
  if (!s.Bind(subject).Bind(name).Bind(Now()).Run()) return false;
  // Remembered only after the write succeeded, so a failed one is tried again on the next call.
  knownNames_[subject] = name;
  return true;
}

bool PlatformStore::RecordStart(const std::string& gameId, const std::string& subject, const std::string& deviceId,
                                const std::string& platform, const std::string& version) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, "INSERT INTO starts (game_id, subject, device_id, platform, version, at) VALUES (?, ?, ?, ?, ?, ?)");
  return s.Bind(gameId).BindOrNull(subject).Bind(deviceId).Bind(platform).Bind(version).Bind(Now()).Run();
}

bool PlatformStore::RecordEvent(const EventRecord& e) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_,
              "INSERT INTO events (game_id, subject, device_id, platform, version, event_type, score, attr_data, at) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // The binds follow the column list. An event without a login gets a NULL subject, which keeps it
  // out of Ranking and PlayerStats while EventCount still includes it.
  return s.Bind(e.gameId)
      .BindOrNull(e.subject)
      .Bind(e.deviceId)
      .Bind(e.platform)
      .Bind(e.version)
      .Bind(e.eventType)
      .Bind(static_cast<int64_t>(e.score))
      .BindOrNull(e.attrData)
      .Bind(Now())
      .Run();
}

int64_t PlatformStore::EventCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, "SELECT COUNT(*) FROM events");
  return s.Step() == SQLITE_ROW ? s.Int(0) : 0;
}

// One row per player. If A scored 50 and 30 and B scored 50, both have a highest of 50, but A's
// total of 80 beats 50 and A ranks first. The last tie-break is the player's lowest event id of
// this type.
std::vector<RankRow> PlatformStore::Ranking(const std::string& gameId, const std::string& eventType, int limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_,
              "SELECT e.subject, COALESCE(p.name, e.subject), MAX(e.score), SUM(e.score), MIN(e.id) "
              "FROM events e LEFT JOIN players p ON p.subject = e.subject "
              "WHERE e.game_id = ? AND e.event_type = ? AND e.subject IS NOT NULL "
              "GROUP BY e.subject ORDER BY MAX(e.score) DESC, SUM(e.score) DESC, MIN(e.id) ASC LIMIT ?");
  s.Bind(gameId).Bind(eventType).Bind(static_cast<int64_t>(limit));
  std::vector<RankRow> rows;
  while (s.Step() == SQLITE_ROW) {
    RankRow row{s.Text(0), s.Text(1), s.Int(2), s.Int(3), 0};
    // The rank is the position in the sorted result, so players with equal scores still get
    // different ranks.
    row.rank = static_cast<int32_t>(rows.size() + 1);
    rows.push_back(std::move(row));
  }
  return rows;
}

ScoreStats PlatformStore::PlayerStats(const std::string& gameId, const std::string& subject,
                                      const std::string& eventType) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An aggregate without GROUP BY yields one row even when nothing matches; COALESCE turns its
  // NULLs into 0. Scores of 10, 20 and 40 give count 3, highest 40, lowest 10, average about 23.3
  // and total 70.
  Statement s(db_,
              "SELECT COUNT(*), COALESCE(MAX(score), 0), COALESCE(MIN(score), 0), COALESCE(AVG(score), 0), "
              "COALESCE(SUM(score), 0) FROM events WHERE game_id = ? AND subject = ? AND event_type = ?");
  s.Bind(gameId).Bind(subject).Bind(eventType);
  if (s.Step() != SQLITE_ROW) return {};
  return {s.Int(0), s.Int(1), s.Int(2), s.Real(3), s.Int(4)};
}

std::optional<AvatarRow> PlatformStore::Avatar(const std::string& subject) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, "SELECT type, action, data FROM avatars WHERE subject = ?");
  s.Bind(subject);
  if (s.Step() != SQLITE_ROW) return std::nullopt;
  return AvatarRow{s.Text(0), s.Text(1), s.Text(2)};
}

bool PlatformStore::SetAvatar(const std::string& subject, const AvatarRow& a) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_,
              "INSERT INTO avatars (subject, type, action, data, at) VALUES (?, ?, ?, ?, ?) "
              "ON CONFLICT (subject) DO UPDATE SET type = excluded.type, action = excluded.action, "
              "data = excluded.data, at = excluded.at");
  return s.Bind(subject).Bind(a.type).Bind(a.action).Bind(a.data).Bind(Now()).Run();
}

// The caller must hold mutex_. No match and a failed statement both come back as nullopt.
std::optional<ScorePlayer> PlatformStore::ScorePlayerWhere(const char* column, const std::string& value) {
  // `column` is one of two literals of this file, never request text.
  const std::string sql = fmt::format("SELECT {} FROM score_players WHERE {} = ?", kScorePlayerColumns,
                                      std::string_view(column) == "subject" ? "subject" : "username");
  Statement s(db_, sql.c_str());
  s.Bind(value);
  if (s.Step() != SQLITE_ROW) return std::nullopt;
  return s.Player();
}

std::optional<ScorePlayer> PlatformStore::SignIn(const std::string& subject, const std::string& username) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A known subject keeps the username from its first sign-in, even when the token now carries
  // another name.
  if (auto known = ScorePlayerWhere("subject", subject)) return known;
  // A name already taken by another subject gets the subject appended, so two players never share a record.
  std::string name = username.empty() ? subject : username;
  // If "Ann" is taken, subject "s2" becomes "Ann#s2". Should that be taken as well, the UNIQUE
  // constraint refuses the insert and the sign-in returns nullopt.
  if (ScorePlayerWhere("username", name)) name += "#" + subject;
  Statement s(db_, "INSERT INTO score_players (subject, username) VALUES (?, ?)");
  if (!s.Bind(subject).Bind(name).Run()) return std::nullopt;
  // Read back to pick up the assigned id and the column defaults.
  return ScorePlayerWhere("subject", subject);
}

std::optional<ScorePlayer> PlatformStore::ScorePlayerNamed(const std::string& username) {
  std::lock_guard<std::mutex> lock(mutex_);
  return ScorePlayerWhere("username", username);
}

std::string PlatformStore::SubjectOf(const std::string& username) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, "SELECT subject FROM score_players WHERE username = ?");
  s.Bind(username);
  return s.Step() == SQLITE_ROW ? s.Text(0) : std::string();
}

std::optional<int64_t> PlatformStore::RaiseHighScore(const std::string& username, int64_t score) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The two-argument MAX keeps the better score: with 500 stored, sending 300 leaves and returns
  // 500. An unknown username updates no row, so RETURNING yields none and the answer is nullopt.
  Statement s(db_, "UPDATE score_players SET high_score = MAX(high_score, ?) WHERE username = ? RETURNING high_score");
  s.Bind(score).Bind(username);
  if (s.Step() != SQLITE_ROW) return std::nullopt;
  return s.Int(0);
}

// The caller must hold mutex_. Returns the balance as stored, which may differ from the one asked
// for.
std::optional<int64_t> PlatformStore::WriteCoins(const std::string& username, int64_t coins) {
  // A balance never goes below nothing.
  Statement s(db_, "UPDATE score_players SET coins = ? WHERE username = ? RETURNING coins");
  s.Bind(std::max<int64_t>(0, coins)).Bind(username);
  if (s.Step() != SQLITE_ROW) return std::nullopt;
  return s.Int(0);
}

std::optional<int64_t> PlatformStore::SetCoins(const std::string& username, int64_t coins) {
  std::lock_guard<std::mutex> lock(mutex_);
  return WriteCoins(username, coins);
}

// Reading and writing under one lock keeps two concurrent additions from losing one. Adding -50 to
// 30 gives -20, which WriteCoins stores as 0.
std::optional<int64_t> PlatformStore::AddCoins(const std::string& username, int64_t coins) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto player = ScorePlayerWhere("username", username);
  if (!player) return std::nullopt;
  return WriteCoins(username, SaturatingAdd(player->coins, coins));
}

std::optional<ScorePlayer> PlatformStore::RecordMatch(const std::string& username, bool won) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_, "UPDATE score_players SET wins = wins + ?, matches = matches + 1 WHERE username = ?");
  s.Bind(static_cast<int64_t>(won ? 1 : 0)).Bind(username);
  // An update that matches no row still ends in SQLITE_DONE; an unknown username becomes nullopt
  // only through the read that follows.
  if (!s.Run()) return std::nullopt;
  return ScorePlayerWhere("username", username);
}

std::vector<ScorePlayer> PlatformStore::Players(const char* whereAndOrder, int limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  // `whereAndOrder` is one of this file's literals, never request text.
  const std::string sql = fmt::format("SELECT {} FROM score_players {} LIMIT ?", kScorePlayerColumns, whereAndOrder);
  Statement s(db_, sql.c_str());
  s.Bind(static_cast<int64_t>(limit));
  std::vector<ScorePlayer> out;
  while (s.Step() == SQLITE_ROW) out.push_back(s.Player());
  return out;
}

std::vector<ScorePlayer> PlatformStore::TopScores(int limit) { return Players("ORDER BY high_score DESC, id ASC", limit); }

// Players without a match are left out. With equal wins, fewer matches come first: 3 wins in 4
// goes ahead of 3 in 6.
std::vector<ScorePlayer> PlatformStore::TopMultiplayer(int limit) {
  return Players("WHERE matches > 0 ORDER BY wins DESC, matches ASC, id ASC", limit);
}

// One more than the number of players ahead, using the same order as TopScores so that list and
// rank agree. With 90 (id 3), 70 (id 1) and 70 (id 5), the player with id 5 has two ahead and
// ranks 3.
int64_t PlatformStore::ScoreRank(const std::string& username) {
  std::lock_guard<std::mutex> lock(mutex_);
  Statement s(db_,
              "SELECT 1 + (SELECT COUNT(*) FROM score_players o WHERE o.high_score > p.high_score "
              "OR (o.high_score = p.high_score AND o.id < p.id)) FROM score_players p WHERE p.username = ?");
  s.Bind(username);
  return s.Step() == SQLITE_ROW ? s.Int(0) : 0;
}

}  // namespace sky::platformserver
