/*
 * Puts the SQLite preference store through round trips, deletions, damaged files, places it cannot
 * write and rows it cannot read. Most tests open a store on a path in a scratch folder, change it,
 * let it go and open the same path again to see what reached the disk. Content that the store's
 * own setters would not produce is put into the file as raw bytes or through plain SQLite calls.
 * Log lines are part of what is checked, so a LogCapture is created before the step whose messages
 * matter.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <variant>

#include "platform/core/Log.h"
#include "platform/prefs/SqlitePrefsBackend.h"
#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

using test::TempDir;

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the whole content. The temporary stream closes at the end of the statement, so the
// bytes are in the file when a store opens it next.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::filesystem::path> AsideFiles(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (entry.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0) found.push_back(entry.path());
  }
  return found;
}

using Stored = std::variant<int32_t, float, std::string>;
struct Case {
  std::string key;
  Stored value;
};

// Keys and values that a careless store would mangle: extremes, text that looks like SQL, embedded NULs.
const std::vector<Case>& Cases() {
  // The strings with embedded NULs carry explicit lengths, 7 and 5, because building them from a
  // plain literal would stop at the first NUL. Keys must stay distinct: a test below compares the
  // table's row count with the size of this list.
  static const std::vector<Case> cases = {
      {"Music", int32_t{1}},
      {"min", std::numeric_limits<int32_t>::min()},
      {"max", std::numeric_limits<int32_t>::max()},
      {"score", 845.5f},
      {"tiny", 1e-30f},
      {"inf", std::numeric_limits<float>::infinity()},
      {"SelectedNFT", std::string("avatar-7")},
      {"empty", std::string()},
      {"unicode ключ ✈", std::string("héllo wörld ✈")},
      {"'); DROP TABLE prefs; --", std::string("x'); DELETE FROM prefs; --")},
      {std::string("nul\0key", 7), std::string("a\0b\0c", 5)},
      {"", int32_t{42}},
      {"json", std::string(R"({"coins": 120, "gems": 0, "score": 845.5})")},
  };
  return cases;
}

// The variant holds one alternative at a time, so exactly one of the three setters runs.
void Put(IPrefsBackend& store, const Case& c) {
  if (auto* i = std::get_if<int32_t>(&c.value)) store.SetInt(c.key, *i);
  if (auto* f = std::get_if<float>(&c.value)) store.SetFloat(c.key, *f);
  if (auto* s = std::get_if<std::string>(&c.value)) store.SetString(c.key, *s);
}

// The defaults passed here (-7, -7.0 and "default") match no value in Cases(), so a getter that
// falls back to its default cannot pass for one that found the value.
void ExpectHolds(IPrefsBackend& store, const Case& c) {
  SCOPED_TRACE("key: " + c.key);
  ASSERT_TRUE(store.HasKey(c.key));
  if (auto* i = std::get_if<int32_t>(&c.value)) {
    EXPECT_EQ(store.GetInt(c.key, -7), *i);
  } else if (auto* f = std::get_if<float>(&c.value)) {
    EXPECT_EQ(store.GetFloat(c.key, -7.0f), *f);
  } else {
    EXPECT_EQ(store.GetString(c.key, "default"), std::get<std::string>(c.value));
  }
}

TEST(SqlitePrefs, FreshStoreAnswersWithTheCallersDefaults) {
  TempDir dir;
  // The "nested" folder does not exist yet, so Open has to create it as well as the file.
  auto store = SqlitePrefsBackend::Open(dir.path() / "nested" / "prefs.db");
  EXPECT_TRUE(store->persistent());
  EXPECT_FALSE(store->HasKey("Music"));
  EXPECT_EQ(store->GetInt("Music", 0), 0);
  EXPECT_EQ(store->GetFloat("volume", 0.55f), 0.55f);
  EXPECT_EQ(store->GetString("SelectedNFT", ""), "");
  EXPECT_EQ(store->GetString("x", "fallback"), "fallback");
}

TEST(SqlitePrefs, EveryKindOfValueSurvivesReopening) {
  TempDir dir;
  auto file = dir.path() / "prefs.db";
  {
    auto store = SqlitePrefsBackend::Open(file);
    for (const auto& c : Cases()) Put(*store, c);
    for (const auto& c : Cases()) ExpectHolds(*store, c);
  }
  // Reopened without a Save(): write-through alone must keep them.
  auto store = SqlitePrefsBackend::Open(file);
  for (const auto& c : Cases()) ExpectHolds(*store, c);
  EXPECT_TRUE(store->Save());

  // The key that reads like SQL stayed a key: the table and every row are still there.
  sqlite3* db = nullptr;
  // A second, plain connection reads the file while the store is still open, so the count comes
  // from the database and not from values the store holds in memory.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(stmt, 0), static_cast<int>(Cases().size()));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST(SqlitePrefs, AKeyHoldsOneKindAndOtherKindsReadAsDefault) {
  TempDir dir;
  auto store = SqlitePrefsBackend::Open(dir.path() / "prefs.db");
  LogCapture log;
  store->SetInt("Sound", 1);
  EXPECT_EQ(store->GetFloat("Sound", 0.25f), 0.25f);
  EXPECT_EQ(store->GetString("Sound", "d"), "d");
  EXPECT_TRUE(log.Contains("Preference \"Sound\" does not hold a float"));

  // Setting another kind replaces the value, in memory and on disk.
  store->SetString("Sound", "off");
  EXPECT_EQ(store->GetInt("Sound", 9), 9);
  // The old store is released before the file is opened again, so the value read next must have
  // come from disk.
  store.reset();
  store = SqlitePrefsBackend::Open(dir.path() / "prefs.db");
  EXPECT_EQ(store->GetString("Sound", ""), "off");
}

TEST(SqlitePrefs, DeletionsPersist) {
  TempDir dir;
  auto file = dir.path() / "prefs.db";
  {
    auto store = SqlitePrefsBackend::Open(file);
    store->SetInt("a", 1);
    store->SetInt("b", 2);
    store->SetString("c", "3");
    store->DeleteKey("a");
    // Deleting a key that was never set must do no harm to the others.
    store->DeleteKey("never-there");
    EXPECT_FALSE(store->HasKey("a"));
  }
  {
    auto store = SqlitePrefsBackend::Open(file);
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_EQ(store->GetInt("b", 0), 2);
    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("b"));
    // Written after DeleteAll, so the reopened store must show that the deletion reached the disk
    // first and did not take this newer value with it.
    store->SetInt("after", 5);
  }
  auto store = SqlitePrefsBackend::Open(file);
  EXPECT_FALSE(store->HasKey("b"));
  EXPECT_FALSE(store->HasKey("c"));
  EXPECT_EQ(store->GetInt("after", 0), 5);
}

TEST(SqlitePrefs, NaNIsRefusedAndTheOldValueKept) {
  TempDir dir;
  auto store = SqlitePrefsBackend::Open(dir.path() / "prefs.db");
  store->SetFloat("speed", 2.5f);
  LogCapture log;
  // The refusal must leave the earlier 2.5 in place and log exactly one warning.
  store->SetFloat("speed", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(store->GetFloat("speed", 0.0f), 2.5f);
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
}

// Builds a store big enough to span several pages, then breaks it in the given way.
struct Damage {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*apply)(const std::filesystem::path& file);
};

// Writes 400 values of 200 characters, about 80,000 bytes, which is well above the six 4096-byte
// blocks the overwriting case asks for. The store is closed on return, so the damage is done to a
// file nobody has open.
void FillStore(const std::filesystem::path& file) {
  auto store = SqlitePrefsBackend::Open(file);
  for (int i = 0; i < 400; ++i) store->SetString("key" + std::to_string(i), std::string(200, 'a' + i % 26));
  store->Save();
}

const Damage kDamages[] = {
    {"not a database at all", [](const std::filesystem::path& f) { WriteBytes(f, std::string(3000, '\x5a')); }},
    {"a page overwritten", [](const std::filesystem::path& f) {
       FillStore(f);
       std::string bytes = ReadBytes(f);
       ASSERT_GT(bytes.size(), 4096u * 6);
       // Overwrites bytes 8192 to 20479, the third to fifth blocks of 4096. The start of the file
       // stays intact, so it still looks like a database and the damage has to be found further
       // in.
       for (size_t i = 4096 * 2; i < 4096 * 5; ++i) bytes[i] = static_cast<char>(i * 31);
       WriteBytes(f, bytes);
     }},
    {"cut short", [](const std::filesystem::path& f) {
       FillStore(f);
       std::string bytes = ReadBytes(f);
       // Keeps the first third, so the header is still that of a database although most of its
       // pages are gone.
       WriteBytes(f, bytes.substr(0, bytes.size() / 3));
     }},
    {"another program's database", [](const std::filesystem::path& f) {
       sqlite3* db = nullptr;
       sqlite3_open(f.c_str(), &db);
       // This is a valid SQLite file with a table of the same name but other columns, so neither
       // an intact file nor the table's name is enough to accept it.
       sqlite3_exec(db, "CREATE TABLE prefs(name TEXT, data BLOB); INSERT INTO prefs VALUES('x', 'y')", nullptr,
                    nullptr, nullptr);
       sqlite3_close(db);
     }},
};

TEST(SqlitePrefs, DamagedFileIsMovedAsideNeverDeletedAndAFreshStoreBegins) {
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    TempDir dir;
    auto file = dir.path() / "prefs.db";
    damage.apply(file);
    // Read after the damage and before the store opens, so the file moved aside can be compared
    // with it byte for byte.
    std::string original = ReadBytes(file);

    LogCapture log;
    auto store = SqlitePrefsBackend::Open(file);
    EXPECT_TRUE(store->persistent());
    EXPECT_TRUE(log.Contains("is damaged")) << testing::PrintToString(log.Texts());
    auto aside = AsideFiles(dir.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(ReadBytes(aside[0]) == original) << "the moved file differs from the damaged one";

    EXPECT_FALSE(store->HasKey("key0"));
    store->SetInt("Consent", 1);
    // The fresh store must itself be sound: it is closed, the log is cleared, and a second open
    // has to find the value without logging an error.
    store.reset();
    log.Clear();
    store = SqlitePrefsBackend::Open(file);
    EXPECT_EQ(store->GetInt("Consent", 0), 1);
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
  }
}

// The two opens follow each other at once, so a name built from the time in seconds alone could be
// the same for both. Two files must remain, or the first damaged one has been overwritten.
TEST(SqlitePrefs, SecondDamageInTheSameSecondGetsItsOwnAsideName) {
  TempDir dir;
  auto file = dir.path() / "prefs.db";
  WriteBytes(file, "first garbage, long enough to not be a database header at all........");
  SqlitePrefsBackend::Open(file).reset();
  WriteBytes(file, "second garbage, also long enough to not be a database header at all..");
  SqlitePrefsBackend::Open(file).reset();
  EXPECT_EQ(AsideFiles(dir.path()).size(), 2u);
}

TEST(SqlitePrefs, UnusableFolderKeepsValuesForThisRunOnly) {
  TempDir dir;
  // A regular file stands where the folder should be, so the path cannot be created whatever
  // rights the test runs with, root included.
  WriteBytes(dir.path() / "blocker", "a file where the folder should be");
  LogCapture log;
  auto store = SqlitePrefsBackend::Open(dir.path() / "blocker" / "prefs.db");
  EXPECT_FALSE(store->persistent());
  EXPECT_TRUE(log.Contains("preferences will not be kept after this run"));
  store->SetInt("Music", 1);
  EXPECT_EQ(store->GetInt("Music", 0), 1);
  // Save reports failure on each call, while the count below shows that it adds no log line of its
  // own.
  EXPECT_FALSE(store->Save());
  EXPECT_FALSE(store->Save());
  EXPECT_EQ(log.CountLevel(LogLevel::Error) + log.CountLevel(LogLevel::Warning), 1)
      << "said once, at open, not again at every save";
}

// Runs `body` in a child process that cannot write what root could: as root (tests often run so), the child
// drops to the unprivileged "nobody" first, since file modes do not bind root. The child's failures come back
// as its stderr and exit status.
void InUnprivilegedChild(const std::function<bool(std::string&)>& body) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child keeps only the writing end and the parent only the reading end.
    close(fds[0]);
    std::string failure;
    // The group is changed first, because once the user id is no longer root the process may not
    // change its group. If either call fails, the body does not run and the failure text stays
    // empty, which the next line turns into a message.
    bool ok = (geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0)) && body(failure);
    if (!ok && failure.empty()) failure = "could not drop privileges";
    if (!failure.empty() && write(fds[1], failure.data(), failure.size()) < 0) _exit(3);
    // Leaves at once, so the child never returns into the test code it shares with the parent and
    // runs none of its exit handlers.
    _exit(ok ? 0 : 1);
  }
  // While the parent holds its own copy of the writing end, the read loop below would never see
  // the end of the data.
  close(fds[1]);
  std::string failure;
  char buffer[512];
  // Reads to the end before waiting for the child, so a message longer than the pipe can hold does
  // not leave both processes waiting for each other.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) failure.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal counts as a failure too, even though it may have sent no text.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << failure;
}

// A store that cannot be written must say so once, when it opens, and play on with what it holds: it used to
// open read-only without noticing and log every failed write (hundreds of lines in minutes).
TEST(SqlitePrefs, AReadOnlyFileOrFolderIsFoundAtOpenSaidOnceAndPlayedFromMemory) {
  struct Case {
    const char* what;
    bool lockFolder;
  };
  for (const Case c : {Case{"read-only file", false}, Case{"read-only folder", true}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto folder = dir.path() / "data";
    const auto file = folder / "prefs.db";
    {
      auto store = SqlitePrefsBackend::Open(file);
      store->SetInt("Music", 1);
      store->SetString("SaveSlot", R"({"coins":120,"gems":0,"score":845.5})");
    }
    namespace fs = std::filesystem;
    // The execute bits let the unprivileged child pass through the scratch folder. Without them it
    // could not reach the data folder at all, and the modes set below would not be what is tested.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    if (c.lockFolder) {
      // The file itself stays writable by the player; only the folder (where the write-ahead log goes) is not.
      ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
      fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    } else {
      // The folder is the player's (the write-ahead log can be made there); the file is 0444.
      ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
      fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    InUnprivilegedChild([&](std::string& failure) {
      LogCapture log;
      auto store = SqlitePrefsBackend::Open(file);
      if (store->persistent()) failure += "the store claims it keeps what is written; ";
      if (store->GetInt("Music", 0) != 1 || store->GetString("SaveSlot", "").find("845.5") == std::string::npos)
        failure += "what the file holds was not read; ";
      // With 500 rounds of two writes and two kinds of save, a store that logged each failure
      // would produce far more than the one line allowed. The last round leaves "499" in memory.
      for (int i = 0; i < 500; ++i) {
        store->SetInt("Music", i % 2);
        store->SetString("SaveSlot", std::to_string(i));
        store->Save();
        store->SaveInBackground();
      }
      if (store->GetString("SaveSlot", "") != "499") failure += "values set in this run are not held; ";
      // The "and" binds tighter than the "or": this fails when the number of lines is not one, or
      // when the line contains neither of the two phrases.
      if (log.CountLevel(LogLevel::Error) + log.CountLevel(LogLevel::Warning) != 1 ||
          !log.Contains("is read-only") && !log.Contains("cannot be used"))
        failure += "not one line: " + ::testing::PrintToString(log.Texts());
      return failure.empty();
    });
  }
}

// The store is the player's own: a file made in a folder that already exists is owner-only, like the folder
// (SQLite alone would make it with the umask's 0644), and so are its journal files.
TEST(SqlitePrefs, ANewFileIsOwnerOnlyEvenInAFolderThatAlreadyExists) {
  TempDir dir;
  namespace fs = std::filesystem;
  // Opens the folder to group and others for reading, so the owner-only result must come from the
  // files' own modes.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  auto store = SqlitePrefsBackend::Open(dir.path() / "prefs.db");
  store->SetInt("Music", 1);
  // The store stays open during these checks because SQLite normally removes the -wal and -shm
  // files when the last connection closes.
  for (const char* name : {"prefs.db", "prefs.db-wal", "prefs.db-shm"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(dir.path() / name));
    const fs::perms mode = fs::status(dir.path() / name).permissions();
    EXPECT_EQ(mode & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  }
}

TEST(SqlitePrefs, UnreadableRowsAreSkippedAndTheRestLoads) {
  TempDir dir;
  auto file = dir.path() / "prefs.db";
  {
    auto store = SqlitePrefsBackend::Open(file);
    store->SetInt("good", 3);
  }
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  // Adds three rows behind the store's back: a number above the int32 maximum of 2147483647, a row
  // with kind 7, and text stored under the same kind as the large number.
  sqlite3_exec(db,
               "INSERT INTO prefs VALUES('big', 0, 9999999999);"
               "INSERT INTO prefs VALUES('wrongkind', 7, 1);"
               "INSERT INTO prefs VALUES('textasint', 0, 'abc');",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);

  LogCapture log;
  auto store = SqlitePrefsBackend::Open(file);
  EXPECT_EQ(store->GetInt("good", 0), 3);
  for (const char* key : {"big", "wrongkind", "textasint"}) {
    EXPECT_FALSE(store->HasKey(key)) << key;
    EXPECT_TRUE(log.Contains(std::string("Ignoring stored preference \"") + key + "\"")) << key;
  }
  // Bad rows are no reason to move the file aside, since that would also lose the good value next
  // to them.
  EXPECT_TRUE(AsideFiles(dir.path()).empty());
}

}  // namespace
}  // namespace sky
