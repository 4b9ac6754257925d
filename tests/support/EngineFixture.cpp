/*
 * Builds and tears down the surroundings of one engine test. The content folder exists before the
 * constructor body runs, which points the content roots and saved data at it and only then creates
 * the engine.
 */
#include "tests/support/EngineFixture.h"

#include "platform/prefs/DataDirectory.h"
#include "platform/prefs/PlayerPrefs.h"

#include <atomic>
#include <fstream>
#include <random>
#include <unistd.h>

namespace sky::test {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto candidate = base / ("skyvane-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // create_directories returns false for a folder that already exists, so a leftover name moves
    // on to the next counter value.
    std::error_code ec;
    if (std::filesystem::create_directories(candidate, ec)) {
      path_ = candidate;
      break;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& relative, const std::string& text) const {
  auto full = path_ / relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary);
  out << text;
  return full.string();
}

EngineTest::EngineTest() {
  Content::SetRoots({content.path().string()});
  // Saved data goes to this test's own folder, never to the user's real store, and starts empty.
  PlayerPrefs::Close();
  SetUserDataDirectory(content.path() / "userdata");
  EngineOptions options;
  options.seed = 12345;
  engine = std::make_unique<Engine>(options);
}

EngineTest::~EngineTest() {
  // The engine goes first, while the content folder and log capture, destroyed after this body,
  // still exist.
  engine.reset();
  PlayerPrefs::Close();
  Log::SetEnabled(true);
  Time::SetClock(nullptr);
}

}  // namespace sky::test
