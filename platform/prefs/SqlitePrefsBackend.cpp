/*
 * Holds the preferences in a map and writes each change through to one SQLite table, so the
 * getters need no disk. Open has TryOpen check and load the file; a damaged file is moved aside,
 * and an unusable one leaves db_ null, after which the store works from memory. mutex_ guards the
 * map, the main connection and its statements. Save checkpoints the write-ahead log on the
 * caller's thread, while SaveInBackground wakes a thread with its own connection, which the
 * destructor stops before closing the database.
 */
#include "platform/prefs/SqlitePrefsBackend.h"

#include "platform/prefs/DataDirectory.h"
#include "platform/prefs/DefaultPrefsBackend.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <ctime>
#include <limits>

#include "platform/core/Log.h"

namespace sky {

namespace {
// WriteValue stores the variant's index as the kind, so these numbers must follow the order of the
// alternatives in Value. Rows already on disk carry them, so changing a number would make old
// values unreadable.
enum Kind : int { kInt = 0, kFloat = 1, kString = 2 };

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";

// Extended result codes carry the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267, and
// 267 & 0xff is 11, SQLITE_CORRUPT.
bool IsDamage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Keys come from saved data; keep a damaged one from flooding the log.
std::string Printable(std::string_view key) {
  constexpr size_t kMax = 64;
  return key.size() <= kMax ? std::string(key) : std::string(key.substr(0, kMax)) + "...";
}

std::string TimestampSuffix() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

std::filesystem::path WithSuffix(const std::filesystem::path& file, std::string_view suffix) {
  return std::filesystem::path(file.string() + std::string(suffix));
}

// Renames the file and its journal companions to one free "<file>.corrupt-<time>[-n]" name. Never deletes.
bool MoveAside(const std::filesystem::path& file, std::filesystem::path& aside, std::string& error) {
  std::error_code ec;
  std::string base = ".corrupt-" + TimestampSuffix();
  aside = WithSuffix(file, base);
  // The "-wal" name is tested too, so the renames below do not overwrite the log of an earlier
  // damaged file. Later tries end in -2, -3 and so on.
  for (int n = 2; std::filesystem::exists(aside, ec) || std::filesystem::exists(WithSuffix(aside, "-wal"), ec); ++n) {
    aside = WithSuffix(file, base + "-" + std::to_string(n));
  }
  std::filesystem::rename(file, aside, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  // SQLite finds the log by the database's name, so the companions move along; a log left behind
  // would sit beside the fresh store that takes the old name.
  for (const char* companion : {"-wal", "-shm"}) {
    auto from = WithSuffix(file, companion);
    if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, WithSuffix(aside, companion), ec);
    if (ec) Log::Warning(fmt::format("Could not move {} aside: {}", from.string(), ec.message()));
  }
  return true;
}
// SQLite creates a missing file with the process's umask (0644 as a rule): make it first, owner-only. Its
// journal companions take the main file's mode. A file that cannot be made here is left to the open to report.
void CreatePrivateFile(const std::filesystem::path& file) {
  // O_EXCL makes this fail when the file exists, so one that appeared meanwhile is left alone.
  // SQLite takes the zero-byte file for an empty database.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

// A URI for SQLite's read-only, no-locking open of a file in a folder we cannot write.
std::string ImmutableUri(const std::filesystem::path& file) {
  std::string uri = "file:";
  for (unsigned char c : std::filesystem::absolute(file).string()) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
      uri += static_cast<char>(c);
    } else {
      // Characters such as ? and % have a meaning of their own in a URI, so they are escaped: a
      // space becomes %20 and ? becomes %3F.
      uri += fmt::format("%{:02X}", c);
    }
  }
  return uri + "?immutable=1";
}
}  // namespace

std::unique_ptr<SqlitePrefsBackend> SqlitePrefsBackend::Open(const std::filesystem::path& file) {
  std::unique_ptr<SqlitePrefsBackend> store(new SqlitePrefsBackend());
  store->file_ = file;

  std::error_code ec;
  if (file.has_parent_path() && !std::filesystem::is_directory(file.parent_path(), ec)) {
    std::filesystem::create_directories(file.parent_path(), ec);
    if (!ec) {
      // Preferences are the player's own; nobody else on the machine needs to read them.
      std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all, ec);
      // Only a folder made just now has its rights narrowed, and failing at that does not stop the
      // store from opening.
      ec.clear();
    }
  }

  std::string reason;
  OpenResult result = OpenResult::Unavailable;
  if (ec) {
    reason = ec.message();
  } else {
    if (!std::filesystem::exists(file, ec)) CreatePrivateFile(file);
    result = store->TryOpen(file, reason);
  }

  if (result == OpenResult::Damaged) {
    std::filesystem::path aside;
    std::string moveError;
    if (MoveAside(file, aside, moveError)) {
      Log::Error(fmt::format("Preferences file {} is damaged ({}); moved it to {} and started a fresh store",
                             file.string(), reason, aside.string()));
      // The old name is free now, so this starts an empty store. There is one retry only: if it
      // fails too, the branches below fall back to memory.
      result = store->TryOpen(file, reason);
    } else {
      reason += "; could not move it aside: " + moveError;
      result = OpenResult::Unavailable;
    }
  }
  if (result == OpenResult::ReadOnly) {
    // What the file holds is still the player's: play on with it, in memory.
    store->CloseDb();
    // When CanWrite refuses, LoadAll has already filled the map. A read-only error from an earlier
    // step leaves it empty, and the file is then read through the immutable URI.
    if (store->values_.empty()) store->LoadReadOnly(file);
    Log::Error(fmt::format("Preferences file {} is read-only; playing on with what it holds, but changes made in "
                           "this run will not be kept",
                           file.string()));
  } else if (result != OpenResult::Ok) {
    store->CloseDb();
    store->values_.clear();
    bool loaded = store->LoadReadOnly(file);
    Log::Error(fmt::format("Preferences file {} cannot be used ({}); {}preferences will not be kept after this run",
                           file.string(), reason, loaded ? "playing on with what it holds, but " : ""));
  }
  store->persistent_ = store->db_ != nullptr;
  return store;
}

SqlitePrefsBackend::~SqlitePrefsBackend() {
  // The thread uses this object's members, so it must end before they do. Its connection is closed
  // by then too, before CloseDb closes the main one.
  StopCheckpoints();
  CloseDb();
}

// Borrows db_ for the load and closes it again, so later changes stay in memory. A load that
// breaks off keeps none of its rows, and a file without usable values also returns false.
bool SqlitePrefsBackend::LoadReadOnly(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) == 0) return false;
  int rc = sqlite3_open_v2(ImmutableUri(file).c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  std::string reason;
  bool ok = rc == SQLITE_OK && LoadAll(reason);
  CloseDb();
  if (!ok) values_.clear();
  return ok && !values_.empty();
}

// A file SQLite could open may still refuse writes: a read-only file opens read-only without an error, and a
// folder that cannot take the write-ahead log fails only at the first write. Take the write lock once to know.
bool SqlitePrefsBackend::CanWrite() {
  if (sqlite3_db_readonly(db_, "main") == 1) return false;
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  return sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The statements go first, because sqlite3_close refuses with SQLITE_BUSY while one is open.
// Finalizing null does nothing, so this may run repeatedly or on a half-opened store.
void SqlitePrefsBackend::CloseDb() {
  for (sqlite3_stmt** stmt : {&upsert_, &delete_, &deleteAll_}) {
    sqlite3_finalize(*stmt);
    *stmt = nullptr;
  }
  if (db_ != nullptr) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

// Judges the file before loading it. Only Ok, and the ReadOnly that follows a refused CanWrite,
// return with the handle open and the map filled; the other exits close the database first.
SqlitePrefsBackend::OpenResult SqlitePrefsBackend::TryOpen(const std::filesystem::path& file, std::string& reason) {
  CloseDb();
  values_.clear();
  int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto fail = [&](int code, bool foreignLayoutIsDamage) {
    // The message belongs to the connection, so it is copied before CloseDb. SQLite usually gives
    // a handle even when the open fails, and that handle must still be closed.
    reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    // A prefs table with other columns gives SQLITE_ERROR when a statement is prepared; steps that
    // pass true count that as damage. A locked file gives SQLITE_BUSY and stays in place as
    // Unavailable.
    bool damaged = IsDamage(code) || (foreignLayoutIsDamage && (code & 0xff) == SQLITE_ERROR);
    CloseDb();
    if ((code & 0xff) == SQLITE_READONLY) return OpenResult::ReadOnly;
    return damaged ? OpenResult::Damaged : OpenResult::Unavailable;
  };
  if (rc != SQLITE_OK) return fail(rc, false);
  sqlite3_busy_timeout(db_, 2000);

  // Everything that judges the file only reads it, so a file moved aside keeps the bytes it had.
  sqlite3_stmt* stmt = nullptr;
  rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &stmt, nullptr);
  std::string verdict;
  if (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    verdict = text != nullptr ? reinterpret_cast<const char*>(text) : "";
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_ROW) return fail(rc, false);
  if (verdict != "ok") {
    CloseDb();
    reason = "integrity check: " + verdict;
    return OpenResult::Damaged;
  }
  rc = sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", -1, &stmt,
                          nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  if (rc == SQLITE_ROW) {
    // Preparing is enough to have the column names checked; LoadAll reads the rows later. Without
    // a prefs table the step above gives SQLITE_DONE, and kSchema creates the table further down.
    rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) return fail(rc, true);
  } else if (rc != SQLITE_DONE) {
    return fail(rc, false);
  }

  // WAL keeps the main file intact while a write is under way; NORMAL skips the per-commit fsync, which only
  // matters for power loss, and Save() covers that with a checkpoint.
  rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_ROW) return fail(rc, false);
  rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, false);

  rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, true);
  if (!Prepare()) return fail(sqlite3_errcode(db_), true);
  if (!LoadAll(reason)) {
    int code = sqlite3_errcode(db_);
    return fail(code == SQLITE_OK ? SQLITE_CORRUPT : code, true);
  }
  if (!CanWrite()) {
    reason = "read-only";
    return OpenResult::ReadOnly;
  }
  return OpenResult::Ok;
}

bool SqlitePrefsBackend::Prepare() {
  return sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)", -1, &upsert_,
                            nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &delete_, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db_, "DELETE FROM prefs", -1, &deleteAll_, nullptr) == SQLITE_OK;
}

bool SqlitePrefsBackend::LoadAll(std::string& reason) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr) != SQLITE_OK) {
    reason = sqlite3_errmsg(db_);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) {
      Log::Warning("Ignoring a stored preference whose key is not text");
      continue;
    }
    std::string key(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), sqlite3_column_bytes(stmt, 0));
    // Read as 64 bits, because sqlite3_column_int keeps only the low 32: 4294967296 would pass for
    // 0, which is kInt.
    int64_t kind = sqlite3_column_int64(stmt, 1);
    int type = sqlite3_column_type(stmt, 2);
    if (kind == kInt && type == SQLITE_INTEGER) {
      int64_t v = sqlite3_column_int64(stmt, 2);
      // An integer such as 3000000000 is above 2147483647, so it is not narrowed but falls to the
      // warning below.
      if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
        values_.emplace(std::move(key), static_cast<int32_t>(v));
        continue;
      }
    } else if (kind == kFloat && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
      values_.emplace(std::move(key), static_cast<float>(sqlite3_column_double(stmt, 2)));
      continue;
    } else if (kind == kString && type == SQLITE_TEXT) {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
      values_.emplace(std::move(key), std::string(text, sqlite3_column_bytes(stmt, 2)));
      continue;
    }
    // Accepted rows have already continued; what reaches this line is left out of the map but
    // stays in the table. The key is moved from only in those branches, so it is still whole here.
    Log::Warning(fmt::format("Ignoring stored preference \"{}\": its value is unreadable", Printable(key)));
  }
  sqlite3_finalize(stmt);
  // The loop also ends on an error; without this test, a read broken off half way would pass as a
  // complete store.
  if (rc != SQLITE_DONE) {
    reason = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

// Looks only in the map, under mutex_. A missing key gives the default silently, one of another
// kind gives it with a warning.
template <typename T>
T SqlitePrefsBackend::GetTyped(std::string_view key, T defaultValue, const char* kindName) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (const T* value = std::get_if<T>(&it->second)) return *value;
  Log::Warning(fmt::format("Preference \"{}\" does not hold {}; using the default", Printable(key), kindName));
  return defaultValue;
}

int32_t SqlitePrefsBackend::GetInt(std::string_view key, int32_t defaultValue) {
  return GetTyped<int32_t>(key, defaultValue, "a whole number");
}

float SqlitePrefsBackend::GetFloat(std::string_view key, float defaultValue) {
  return GetTyped<float>(key, defaultValue, "a float");
}

std::string SqlitePrefsBackend::GetString(std::string_view key, std::string_view defaultValue) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  if (const auto* value = std::get_if<std::string>(&it->second)) return *value;
  Log::Warning(fmt::format("Preference \"{}\" does not hold a text; using the default", Printable(key)));
  return std::string(defaultValue);
}

void SqlitePrefsBackend::SetInt(std::string_view key, int32_t value) { Store(key, value); }

void SqlitePrefsBackend::SetFloat(std::string_view key, float value) {
  // SQLite turns NaN into NULL, which would read back as a damaged row.
  if (std::isnan(value)) {
    Log::Warning(fmt::format("Preference \"{}\": refusing to store NaN; keeping the old value", Printable(key)));
    return;
  }
  Store(key, value);
}

void SqlitePrefsBackend::SetString(std::string_view key, std::string_view value) { Store(key, std::string(value)); }

// Setting an equal value of the same kind costs no write. The map changes before the database, so
// the getters see the new value even when the store runs from memory.
void SqlitePrefsBackend::Store(std::string_view key, Value value) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it != values_.end()) {
    if (it->second == value) return;
    it->second = std::move(value);
  } else {
    it = values_.emplace(std::string(key), std::move(value)).first;
  }
  WriteValue(key, it->second);
}

void SqlitePrefsBackend::WriteValue(std::string_view key, const Value& value) {
  if (db_ == nullptr) return;
  // SQLITE_STATIC tells SQLite not to copy, so key and value must stay alive until the bindings
  // are cleared below. The caller's view and the map entry do, as mutex_ is held throughout.
  sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_int(upsert_, 2, static_cast<int>(value.index()));
  if (const auto* i = std::get_if<int32_t>(&value)) {
    sqlite3_bind_int(upsert_, 3, *i);
  } else if (const auto* f = std::get_if<float>(&value)) {
    sqlite3_bind_double(upsert_, 3, *f);
  } else {
    const auto& s = std::get<std::string>(value);
    sqlite3_bind_text(upsert_, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
  }
  int rc = sqlite3_step(upsert_);
  NoteWrite(rc == SQLITE_DONE, fmt::format("store preference \"{}\"", Printable(key)));
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
}

bool SqlitePrefsBackend::HasKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

void SqlitePrefsBackend::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  if (db_ == nullptr) return;
  sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  NoteWrite(sqlite3_step(delete_) == SQLITE_DONE, fmt::format("delete preference \"{}\"", Printable(key)));
  sqlite3_reset(delete_);
  sqlite3_clear_bindings(delete_);
}

void SqlitePrefsBackend::DeleteAll() {
  std::lock_guard lock(mutex_);
  values_.clear();
  if (db_ == nullptr) return;
  NoteWrite(sqlite3_step(deleteAll_) == SQLITE_DONE, "delete the preferences");
  sqlite3_reset(deleteAll_);
}

// Logs only when the state changes: ten failed writes followed by a good one give one error and
// one info line. Callers hold mutex_.
void SqlitePrefsBackend::NoteWrite(bool ok, std::string_view what) {
  if (ok && writesFailing_) {
    writesFailing_ = false;
    Log::Info(fmt::format("Preferences are being stored in {} again", file_.string()));
  } else if (!ok && !writesFailing_) {
    writesFailing_ = true;
    Log::Error(fmt::format("Could not {}: {}; later failures are not logged until a write works again", what,
                           sqlite3_errmsg(db_)));
  }
}

bool SqlitePrefsBackend::KeepsValues() {
  std::lock_guard lock(mutex_);
  return persistent_ && !writesFailing_;
}

// Holds mutex_ for the whole checkpoint, so getters and setters on other threads wait for the
// disk.
bool SqlitePrefsBackend::Save() {
  std::lock_guard lock(mutex_);
  // A store in memory has nothing to save to; opening it said so once already.
  if (db_ == nullptr) return false;
  // A checkpoint fsyncs the log, copies it into the main file, fsyncs that, and empties the log.
  int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    Log::Error(fmt::format("Could not save the preferences to {}: {}", file_.string(), sqlite3_errmsg(db_)));
    return false;
  }
  return true;
}

void SqlitePrefsBackend::SaveInBackground() {
  {
    std::lock_guard lock(mutex_);
    if (db_ == nullptr) return;
  }
  std::lock_guard lock(checkpointMutex_);
  // A flag, not a count: several asks before the thread wakes lead to one checkpoint, which covers
  // them all.
  checkpointAsked_ = true;
  if (!checkpointThread_.joinable()) checkpointThread_ = std::thread([this] { CheckpointLoop(); });
  checkpointWake_.notify_one();
}

// The checkpointer's own connection: a checkpoint of the log never holds the main connection, so the game's
// writes go on while the disk syncs. A passive checkpoint syncs the whole log before copying it, so whatever was
// committed before it started is durable when it ends, even if writes during it keep it from copying all.
void SqlitePrefsBackend::CheckpointLoop() {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    Log::Error(fmt::format("Could not open {} for background saves: {}", file_.string(),
                           db ? sqlite3_errmsg(db) : "out of memory"));
    sqlite3_close(db);
    return;
  }
  sqlite3_busy_timeout(db, 2000);
  bool failing = false;
  std::unique_lock lock(checkpointMutex_);
  while (true) {
    checkpointWake_.wait(lock, [this] { return checkpointAsked_ || checkpointStop_; });
    if (checkpointStop_) break;
    // Cleared before the checkpoint starts, so an ask that arrives while it runs brings another
    // round for writes it may have missed.
    checkpointAsked_ = false;
    // Released while the disk works, or SaveInBackground would block its caller on
    // checkpointMutex_.
    lock.unlock();
    int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK && !failing) {
      Log::Error(fmt::format("Could not save the preferences to {}: {}", file_.string(), sqlite3_errmsg(db)));
    }
    failing = rc != SQLITE_OK;
    lock.lock();
  }
  lock.unlock();
  sqlite3_close(db);
}

void SqlitePrefsBackend::StopCheckpoints() {
  {
    std::lock_guard lock(checkpointMutex_);
    // Set under the mutex, so it cannot fall between the thread's test of the flag and its going
    // to sleep, where the wake-up would be lost.
    checkpointStop_ = true;
    checkpointWake_.notify_one();
  }
  // Joined outside the lock, which the loop needs to leave its wait; holding it here would
  // deadlock.
  if (checkpointThread_.joinable()) checkpointThread_.join();
}

// The folder is asked for when the store opens, so SetUserDataDirectory has to come before the
// first preference is touched.
std::unique_ptr<IPrefsBackend> OpenDefaultPrefsBackend() {
  return SqlitePrefsBackend::Open(UserDataDirectory() / "prefs.db");
}

}  // namespace sky
