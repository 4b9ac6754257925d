/*
 * Checks how the player's data folder is chosen and that preferences written there are still held
 * after closing. One test walks a table of overrides and environment variables; the other writes
 * through the static facade, closes it and reads the values back. Both change process-wide state,
 * so the environment is restored after every row and each test clears the folder override at its
 * end.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

#include "platform/prefs/DataDirectory.h"
#include "platform/prefs/PlayerPrefs.h"
#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

// Sets or clears environment variables for one test and puts the old values back afterwards.
class ScopedEnv {
 public:
  void Set(const char* name, const char* value) {
    // Only the first Set of a name records the old value, so setting it twice still restores the
    // original. An empty optional means the variable was not set, which differs from set to an
    // empty text.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1); else unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(DataDirectory, OverrideThenEnvironmentThenHome) {
  struct Row {
    const char* override_;
    const char* skyvane;
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // The first usable source from left to right wins. An empty SKYVANE_DATA_DIR counts as not set,
  // so that row falls through to XDG_DATA_HOME.
  const Row rows[] = {
      {"/o", "/s", "/x", "/h", "/o"},
      {nullptr, "/s", "/x", "/h", "/s"},
      {nullptr, nullptr, "/x", "/h", "/x/skyvane"},
      {nullptr, "", "/x", "/h", "/x/skyvane"},
      {nullptr, nullptr, nullptr, "/h", "/h/.local/share/skyvane"},
      // A relative XDG_DATA_HOME is invalid and ignored.
      {nullptr, nullptr, "rel/x", "/h", "/h/.local/share/skyvane"},
  };
  for (const Row& row : rows) {
    ScopedEnv env;
    env.Set("SKYVANE_DATA_DIR", row.skyvane);
    env.Set("XDG_DATA_HOME", row.xdg);
    env.Set("HOME", row.home);
    SetUserDataDirectory(row.override_ ? row.override_ : "");
    EXPECT_EQ(UserDataDirectory(), std::filesystem::path(row.expected)) << row.expected;
  }
  SetUserDataDirectory("");
}

TEST(PlayerPrefs, FacadeKeepsValuesInTheDataFolderAcrossRestarts) {
  test::TempDir dir;
  SetUserDataDirectory(dir.path());
  // Drops any store opened earlier, so the next call opens one in the new folder.
  PlayerPrefs::Close();

  EXPECT_EQ(PlayerPrefs::GetInt("Music", 0), 0);
  PlayerPrefs::SetInt("Music", 1);
  PlayerPrefs::SetString("SelectedNFT", "item-3");
  PlayerPrefs::SetFloat("best", 845.5f);
  EXPECT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::Close();  // what quitting does

  EXPECT_TRUE(std::filesystem::exists(dir.path() / "prefs.db"));
  EXPECT_EQ(PlayerPrefs::GetInt("Music", 0), 1);
  EXPECT_EQ(PlayerPrefs::GetString("SelectedNFT"), "item-3");
  EXPECT_EQ(PlayerPrefs::GetFloat("best"), 845.5f);
  PlayerPrefs::DeleteAll();
  EXPECT_FALSE(PlayerPrefs::HasKey("Music"));

  PlayerPrefs::Close();
  SetUserDataDirectory("");
}

}  // namespace
}  // namespace sky
