// The desktop preferences store: one SQLite file in WAL mode, with every value also held in memory for reads.
//
// Durability: each Set is written through at once in its own small transaction (no fsync), so a crash or kill of
// the game loses at most the change being written at that instant; the file is never left unreadable. Save()
// checkpoints the log into the main file with fsyncs, so what was set before it returned survives power loss too.
// Game code never has to call Save() for its values to outlive a crash. Setting a value it already holds costs
// one lookup and no disk work.
//
// SaveInBackground() makes the same checkpoint on a thread of the store's own, through a second connection, so
// the game can ask for durability at the moments that matter without its frame waiting for an fsync.
//
// A damaged or foreign file is moved aside (renamed with a timestamp, never deleted) and a fresh store begins. If
// the file or its folder cannot be written (read-only file or folder, no space for the log), that is found when
// the store opens: it says so once, reads what the file holds where it can, and plays on from memory for this
// run. A new file is created owner-only, like the folder.
// One process owns the file; another process writing it at the same time would not be seen by this one's cache.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include "platform/prefs/PrefsBackend.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sky {

class SqlitePrefsBackend final : public IPrefsBackend {
 public:
  // Never returns null: see the fallbacks above.
  static std::unique_ptr<SqlitePrefsBackend> Open(const std::filesystem::path& file);
  ~SqlitePrefsBackend() override;
  SqlitePrefsBackend(const SqlitePrefsBackend&) = delete;
  SqlitePrefsBackend& operator=(const SqlitePrefsBackend&) = delete;

  int32_t GetInt(std::string_view key, int32_t defaultValue) override;
  float GetFloat(std::string_view key, float defaultValue) override;
  std::string GetString(std::string_view key, std::string_view defaultValue) override;
  void SetInt(std::string_view key, int32_t value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  bool Save() override;
  void SaveInBackground() override;
  bool KeepsValues() override;

  // False when the store fell back to memory and nothing will outlive this run.
  bool persistent() const { return persistent_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  using Value = std::variant<int32_t, float, std::string>;
  enum class OpenResult { Ok, Damaged, ReadOnly, Unavailable };

  SqlitePrefsBackend() = default;
  OpenResult TryOpen(const std::filesystem::path& file, std::string& reason);
  bool Prepare();
  bool LoadAll(std::string& reason);
  bool LoadReadOnly(const std::filesystem::path& file);
  bool CanWrite();
  void CloseDb();
  void NoteWrite(bool ok, std::string_view what);
  void CheckpointLoop();
  void StopCheckpoints();
  void Store(std::string_view key, Value value);
  void WriteValue(std::string_view key, const Value& value);
  template <typename T>
  T GetTyped(std::string_view key, T defaultValue, const char* kindName);

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  std::filesystem::path file_;
  bool persistent_ = false;
  // A write that fails is logged when the failures start and when writing works again, never once per write.
  bool writesFailing_ = false;
  std::map<std::string, Value, std::less<>> values_;

  // The background checkpoint: its own connection and thread, started by the first SaveInBackground().
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool checkpointAsked_ = false;
  bool checkpointStop_ = false;
  std::thread checkpointThread_;
};

}  // namespace sky
