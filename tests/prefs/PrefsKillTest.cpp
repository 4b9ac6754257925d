// A game can be killed at any instant. These runs kill a writer at scattered moments and check what survives.
// The moments come from a fixed table of seeds, so every run of the suite draws the same ones; several seeds
// keep the spread of kill points (early, mid-save, during a checkpoint) that one lucky draw could miss.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <random>
#include <tuple>

#include "platform/core/Log.h"
#include "platform/prefs/SqlitePrefsBackend.h"
#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

constexpr int kSaveEvery = 7;

// The child: counts up from what the store holds, marks every seventh step with its own key and a Save(), and
// tells the parent through the pipe which step's Save() has returned. With `background`, every other step also
// asks for a background save, so kills fall while the store's own checkpointer is at work too. Stops by itself
// after a few seconds.
[[noreturn]] void WriterLoop(const std::filesystem::path& file, int ackFd, bool background) {
  auto store = SqlitePrefsBackend::Open(file);
  int32_t i = store->GetInt("counter", 0);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    ++i;
    store->SetInt("counter", i);
    store->SetString("text", fmt::format("value-{}", i));
    if (i % kSaveEvery == 0) {
      store->SetInt(fmt::format("saved-{}", i), i);
      if (store->Save() && write(ackFd, &i, sizeof i) != sizeof i) break;
    } else if (background && i % 2 == 0) {
      store->SaveInBackground();
    }
  }
  _exit(0);
}

constexpr unsigned kSeeds[] = {1u, 0x5eed1234u, 2718281828u};

class PrefsKill : public ::testing::TestWithParam<std::tuple<bool, unsigned>> {};

TEST_P(PrefsKill, KillAtScatteredMomentsNeverLosesTheFileOrASavedValue) {
  const auto [background, seed] = GetParam();
  test::TempDir dir;
  auto file = dir.path() / "prefs.db";
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delayUs(0, 40000);

  std::vector<int32_t> acked;  // every step whose Save() returned, over all rounds
  int32_t lastAck = 0;
  int32_t lastCounter = 0;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      WriterLoop(file, fds[1], background);
    }
    close(fds[1]);
    usleep(static_cast<useconds_t>(delayUs(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    int32_t ack = 0;
    while (read(fds[0], &ack, sizeof ack) == sizeof ack) acked.push_back(lastAck = ack);
    close(fds[0]);

    LogCapture log;
    auto store = SqlitePrefsBackend::Open(file);
    ASSERT_TRUE(store->persistent());
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 0) << testing::PrintToString(log.Texts());
    int32_t counter = store->GetInt("counter", 0);
    EXPECT_GE(counter, lastAck);
    EXPECT_GE(counter, lastCounter);
    if (counter > 0) {
      // "text" is written just after "counter": the kill may fall between the two, nothing else.
      std::string text = store->GetString("text", "");
      EXPECT_TRUE(text == fmt::format("value-{}", counter) || text == fmt::format("value-{}", counter - 1)) << text;
    }
    // Only acknowledged steps count: a kill between writing "counter" and the step's own key skips that step.
    for (int32_t k : acked) ASSERT_EQ(store->GetInt(fmt::format("saved-{}", k), -1), k);
    lastCounter = counter;
  }
  RecordProperty("lastSavedStep", lastAck);
  // Enough work happened for the rounds to mean something.
  EXPECT_GT(lastAck, 0);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(SaveKinds, PrefsKill, ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kSeeds)),
                         [](const ::testing::TestParamInfo<PrefsKill::ParamType>& info) {
                           return fmt::format("{}_Seed{}", std::get<0>(info.param) ? "WithBackgroundSaves" : "WithSavesOnly",
                                              std::get<1>(info.param));
                         });

}  // namespace
}  // namespace sky
