// The autoplay systems (the pilot and the recorder, as the headless runner adds them) flying the real avatar
// down a long corridor of obstacle rows and coins, with achievements counting the score, the coins and the
// walls passed: once warm, a frame of steady play allocates nothing on the heap. The frame benchmark of the
// same flight reports the figure; this states it.
#include "tests/bot/BotTrack.h"
#include "tests/support/AllocationCounter.h"

#include <fmt/format.h>

#include "game/achievements/AchievementsManager.h"
#include "game/bot/RunRecorder.h"

namespace skyvane::test {
namespace {

class SteadyAutoplayTest : public BotTrack {
 protected:
  // Achievements of every report the flight sends, with keys too long for a string's own storage and targets
  // out of reach, so none completes (a completion saves, which is not steady play).
  void CountingAchievements() {
    const char* kinds[] = {R"("achievementsType": 0)", R"("achievementsType": 5, "gameplayType": 1)",
                           R"("achievementsType": 5, "gameplayType": 7)"};
    sky::GameObject* go = sky::GameObject::Create("Achievements");
    go->SetActive(false);
    auto* manager = go->AddComponent<AchievementsManager>();
    for (int i = 0; i < 3; ++i) {
      const std::string id = fmt::format("achv_steady_flight_counting_{}", i);
      WriteContent("resources/" + id + ".json",
                   fmt::format(R"({{"type": "Achievements", "achievementID": "{}", "isIncremental": true,
                                   "scoreToAchieve": 1000000000, {}}})", id, kinds[i]));
      manager->defaultAchievements.push_back(sky::Resources::Load<Achievements>(id));
    }
    manager->isDebug = true;
    go->SetActive(true);
  }
};

TEST_F(SteadyAutoplayTest, OnceWarmAFrameOfPilotedFlightAllocatesNothing) {
  Options o;
  o.length = 700.0f;
  BuildCorridor(o);
  CountingAchievements();
  for (int row = 0; row < 50; ++row) {
    const float z = 15.0f + 12.0f * static_cast<float>(row);
    const int open = (row * 7) % 3;
    LaneRow(z, open);
    Trigger("Passed", "Avoid", {0.0f, 1.3f, z + 1.0f}, {2.9f, 2.6f, 0.2f});  // where the track counts a row passed
    for (int i = 0; i < 4; ++i) Coin({kLanes[(open + row) % 3], 1.0f, z + 3.0f + 1.5f * static_cast<float>(i)});
  }
  StartWithPilot();
  engine->GetOrAddSystem<bot::RunRecorder>();
  Seconds(5.0);

  int allocatingFrames = 0;
  std::string first;
  for (int frame = 0; frame < 60 * 40; ++frame) {
    sky::test::AllocationScope scope;
    Step();
    if (scope.count() == 0) continue;
    if (allocatingFrames++ == 0) first = fmt::format("frame {} at z {:.1f}: {} allocations", frame, Z(), scope.count());
  }
  EXPECT_GT(Z(), 400.0f) << "the flight went on down the corridor";
  EXPECT_EQ(health->currentHealth, health->totalHealth) << "the pilot flew clear of every wall";
  ASSERT_NE(hub->_AchievementManager.Get(), nullptr);
  EXPECT_GT(sky::Resources::Load<Achievements>("achv_steady_flight_counting_2")->currentScore, 20.0f)
      << "the walls passed were counted";
  EXPECT_EQ(allocatingFrames, 0) << first;
}

}  // namespace
}  // namespace skyvane::test
