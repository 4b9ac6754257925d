// The best run's ghost: a run's flight kept in the saved data when it is the device's best, flown again beside
// the player in the next single-play run, and no ghost (one line said) when it is switched off or unreadable.
#include <gtest/gtest.h>

#include "game/core/EventManager.h"
#include "game/run/GhostRecording.h"
#include "platform/core/Base64.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "tests/game_run/RunFixture.h"

namespace skyvane::test {
namespace {

// Checks ghost recordings first as plain data, then in whole runs on the test scene. The data
// tests send samples through Encode and Decode and damage the encoded bytes one way at a time. The
// run tests load the scene, start play, push the stick once and step until the walls end the run.
// What a run leaves in the preferences is what the next one reads, so preferences are set before
// loading and scene pointers are looked up again after a reload.
TEST(GhostRecordingTest, AFlightComesBackFromItsTextSampleForSampleAndInBetween) {
  GhostRecording flight;
  // The last z is 3.4 * 50 + 0.0004 = 170.0004, which must come back as 170.0. The flight in
  // memory has to give the same rounded z, because the pose comparison below would not forgive 0.4
  // mm.
  for (int i = 0; i <= 50; ++i) flight.Add(0.85f * (i % 3 - 1), 1.2f + 0.01f * i, 3.4 * i + 0.0004);
  std::string error;
  const std::optional<GhostRecording> back = GhostRecording::Decode(flight.Encode(), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->size(), flight.size());
  EXPECT_DOUBLE_EQ(back->distance(), 170.0) << "whole millimetres";
  // 51 samples have 50 gaps, so 5.0 s means one sample every 0.1 s.
  EXPECT_DOUBLE_EQ(back->duration(), 5.0);
  for (double t : {0.0, 0.05, 1.0, 2.37, 5.0, 9.0}) {
    const GhostRecording::Pose a = flight.At(t), b = back->At(t);
    EXPECT_FLOAT_EQ(a.x, b.x) << t;
    EXPECT_FLOAT_EQ(a.y, b.y) << t;
    EXPECT_DOUBLE_EQ(a.z, b.z) << t;
  }
  EXPECT_NEAR(back->At(0.05).z, 1.7, 1e-9) << "halfway between the first two samples";
  EXPECT_DOUBLE_EQ(back->At(9.0).z, 170.0) << "past the end it stays where the run ended";
}

TEST(GhostRecordingTest, AnythingButAWholeRecordingIsRefusedWithAReason) {
  GhostRecording flight;
  flight.Add(0, 1, 0);
  flight.Add(0, 1, 2);
  const std::string good = flight.Encode();
  std::string bytes = *sky::Base64Decode(good);
  auto with = [&](size_t at, char c) {
    std::string b = bytes;
    b[at] = c;
    return sky::Base64Encode(b);
  };
  // The offsets rest on the encoded layout: ten header bytes, with the sample count in bytes 6 to
  // 9, lowest byte first, then six bytes a sample. Cutting 3 bytes therefore leaves half a sample,
  // and 0x7f in byte 9 claims over two thousand million of them.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"not base64", "a ghost!"},
      {"empty", ""},
      {"another kind of file", sky::Base64Encode("PNG\x0d\x0a\x1a\x0a and more bytes")},
      {"truncated", sky::Base64Encode(bytes.substr(0, bytes.size() - 3))},
      {"one sample too many", sky::Base64Encode(bytes + std::string(6, '\0'))},
      {"no samples", sky::Base64Encode(bytes.substr(0, 6) + std::string(4, '\0'))},
      {"an interval of 0", with(4, '\0')},
      {"a count beyond ten hours", with(9, '\x7f')},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(GhostRecording::Decode(c.text, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

class GhostTest : public RunTest {
 protected:
  GhostTest() {
    WriteContent("resources/materials/glass.mat.json",
                 R"json({"shader": "Standard (Transparent)", "color": [0.5, 0.8, 1.0, 0.35]})json");
  }
  // Starts a run and flies it until the walls end it; the distance it got from its start.
  float PlayRunToTheEnd() {
    EventManager::InvokeOnGamePlayStarted();
    // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void.
    EXPECT_TRUE(StepUntil([&] { return player->activeSelf(); }, 5.0));
    Step(2);
    const float start = Z();
    Push({0.4f, 0.0f});
    EXPECT_TRUE(StepUntil([&] { return !player->activeSelf(); }, 40.0)) << "the second wall ends the run";
    return Z() - start;
  }
  sky::GameObject* Ghost() { return FindAny("Ghost"); }
  static std::string Stored() { return sky::PlayerPrefs::GetString(GamePreferences::BestRunGhostKey); }
};

TEST_F(GhostTest, TheBestRunFliesAgainBesideTheNextOneAndVanishesWhereItEnded) {
  // With the tutorial on, the run would stop at each lesson and one push would not carry the
  // player to the walls.
  TutorialSeen();
  LoadGameplay({.ghost = true});
  const float firstDistance = PlayRunToTheEnd();
  EXPECT_FALSE(Ghost()->activeSelf()) << "no ghost on a device's first run";
  std::string error;
  const std::optional<GhostRecording> kept = GhostRecording::Decode(Stored(), error);
  ASSERT_TRUE(kept) << error;
  EXPECT_NEAR(kept->distance(), firstDistance, 0.5);

  controller->PlayAgain();
  Step(3);
  // PlayAgain loads the scene anew, so the pointers from the first run must not be used any more.
  Find();
  EventManager::InvokeOnGamePlayStarted();
  ASSERT_TRUE(StepUntil([&] { return player->activeSelf(); }, 5.0));
  Step(2);
  const float start = Z();
  Push({0.4f, 0.0f});
  sky::GameObject* ghost = Ghost();
  ASSERT_TRUE(ghost->activeSelf()) << "the best run flies along";
  EXPECT_TRUE(ghost->GetComponentsInChildren<sky::Collider>(true).empty()) << "it touches nothing";
  for (sky::Renderer* r : ghost->GetComponentsInChildren<sky::Renderer>(true))
    EXPECT_TRUE(r->sharedMaterial() && r->sharedMaterial()->isTransparent()) << "translucent";

  // The same flight again: the ghost keeps pace with the player, as the best run did.
  for (int second = 1; second <= 8; ++second) {
    Seconds(1.0);
    EXPECT_NEAR(ghost->transform()->position().z, Z(), 1.0f) << second;
    // Push takes three steps of 1/60 s, so after two full seconds the flight is 2.05 s old.
    // Recorded z counts from the run's start, hence the subtraction.
    EXPECT_NEAR(ghost->transform()->position().z - start, kept->At(second + 0.05).z, 1.0) << second;
  }
  ASSERT_TRUE(StepUntil([&] { return !player->activeSelf(); }, 40.0));
  EXPECT_FALSE(ghost->activeSelf()) << "gone with the run";
  EXPECT_EQ(Stored(), kept->Encode()) << "a run no further than the best leaves the best as it is";
}

TEST_F(GhostTest, SwitchedOffThereIsNoGhostAndAnUnreadableOneIsSaidOnceAndReplaced) {
  GhostRecording someRun;
  // This flight ends at 5 * 19 = 95 m, short of the second wall at 200 m.
  for (int i = 0; i < 20; ++i) someRun.Add(0.0f, 1.0f, 5.0 * i);
  const struct {
    const char* what;
    int ghostSetting;
    std::string stored;
    int warnings;
  } cases[] = {{"switched off", 1, someRun.Encode(), 0}, {"unreadable", 0, "not a ghost at all", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TutorialSeen();
    GamePreferences::SetGhost(c.ghostSetting);
    sky::PlayerPrefs::SetString(GamePreferences::BestRunGhostKey, c.stored);
    // Both cases share one log, so each must count only its own warnings.
    log.Clear();
    LoadGameplay({.ghost = true});
    EventManager::InvokeOnGamePlayStarted();
    ASSERT_TRUE(StepUntil([&] { return player->activeSelf(); }, 5.0));
    Step(2);
    Push({0.4f, 0.0f});
    Seconds(2.0);
    EXPECT_FALSE(Ghost()->activeSelf());
    EXPECT_EQ(log.Count("Ghost: the stored best run cannot be read"), c.warnings);
    ASSERT_TRUE(StepUntil([&] { return !player->activeSelf(); }, 40.0));
    std::string error;
    // In the unreadable case this can pass only once the ended run has overwritten the stored
    // text.
    EXPECT_TRUE(GhostRecording::Decode(Stored(), error)) << "the run that ended is the best now: " << error;
    EXPECT_EQ(log.Count("Ghost: the stored best run cannot be read"), c.warnings) << "said once";
  }
}

}  // namespace
}  // namespace skyvane::test
