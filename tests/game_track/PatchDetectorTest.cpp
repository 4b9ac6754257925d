// The player's patch detector flying through real trigger volumes: recycling behind the player, the first
// patch of a new environment unloading the old one, the end of the tutorial stretch; and the race track, which
// follows the master's level order and only listens to the local avatar.
#include <gtest/gtest.h>

#include "game/multiplayer/PatchManagerMultiplayer.h"
#include "platform/realtime/NetworkView.h"
#include "tests/game_track/TrackFixture.h"

namespace skyvane::test {
namespace {

class PatchDetectorTest : public TrackTest {};

TEST_F(PatchDetectorTest, FlyingThroughTheRingRecyclesBehindThePlayerButNotAtTheFirstPatchsFirstCrossing) {
  TutorialSeen();
  WriteEnvironment({.name = "EnvA", .lengths = {10, 10, 10}});
  StartGameplay({"EnvA"});
  Fly(10);
  // Volumes mid-patch at z = 5 (tagged "FirstPatch"), 15 and 25.
  Seconds(0.7);
  sky::GameObject* firstVolume = FindInactive("EnvA_P0")->transform()->Find("Volume")->gameObject();
  EXPECT_EQ(firstVolume->tag(), "PatchTrigger") << "retagged on the first crossing";
  EXPECT_FLOAT_EQ(Z("EnvA_P0"), 0) << "and nothing recycled then";
  EXPECT_EQ(sky::SceneManager::sceneCount(), 2) << "with one environment loaded, nothing is unloaded";

  Seconds(2.0);  // past z = 15 and 25: P0, then P1 go to the front
  EXPECT_FLOAT_EQ(Z("EnvA_P0"), 30);
  EXPECT_FLOAT_EQ(Z("EnvA_P1"), 40);
  Seconds(1.0);  // past z = 35, the first volume on its second lap
  EXPECT_FLOAT_EQ(Z("EnvA_P2"), 50);
  Seconds(3.0);  // and on: the corridor never ends
  EXPECT_GT(player->transform()->position().z, 60.0f);
  EXPECT_GT(manager->m_LastTf->position().z, player->transform()->position().z);
}

TEST_F(PatchDetectorTest, CrossingTheNewEnvironmentsFirstPatchUnloadsThePreviousOne) {
  TutorialSeen();
  WriteEnvironment({.name = "EnvA", .lengths = {10, 10, 10}});
  WriteEnvironment({.name = "EnvB", .lengths = {10, 10}});
  StartGameplay({"EnvA", "EnvB"});
  Seconds(2.1);
  player->GetComponent<PlayerMovement>()->PlayerHasMoved.Invoke();
  Seconds(20.1);
  ASSERT_EQ(LoadedScenes(), (std::vector<std::string>{"Gameplay", "EnvA", "EnvB"}));
  EXPECT_FLOAT_EQ(Z("EnvB_P0"), 30);

  // Over EnvA's switched-off volumes (nothing recycles), then EnvB's first volume at z = 35.
  Fly(10);
  Seconds(3.3);
  EXPECT_EQ(sky::SceneManager::sceneCount(), 3);
  EXPECT_FLOAT_EQ(Z("EnvA_P0"), 0) << "switched-off volumes recycle nothing";
  Seconds(0.4);
  EXPECT_FLOAT_EQ(Z("EnvB_P0"), 30) << "a first crossing recycles nothing";
  EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"Gameplay", "EnvB"}));
  Seconds(1.0);  // EnvB_P1's volume at z = 45
  EXPECT_FLOAT_EQ(Z("EnvB_P0"), 50);
}

TEST_F(PatchDetectorTest, TheTutorialCompleteVolumeEndsTheTutorialOnce) {
  WriteEnvironment({.name = "Stretch",
                    .lengths = {10, 10},
                    .extraObjects = R"({"name": "End", "tag": "TutorialComplete", "position": [0, 0, 12],
                        "components": [{"type": "BoxCollider", "isTrigger": true, "size": [6, 6, 0.5]}]},)"});
  StartGameplay({"Stretch"});
  sky::GameObject* tutorial = FindInactive("Tutorial");
  ASSERT_TRUE(tutorial->activeSelf());
  ASSERT_FALSE(FindInactive("Spawner")->activeSelf());
  Fly(10);
  Seconds(1.5);
  EXPECT_FALSE(FindInactive("End")->GetComponent<sky::Collider>()->enabled()) << "the volume switches off";
  EXPECT_FALSE(tutorial->activeSelf());
  EXPECT_TRUE(FindInactive("Spawner")->activeSelf());
  EXPECT_TRUE(manager->IsCoroutineRunning(PatchManager::kRepeatEnvironment));
}

class RaceTrackTest : public TrackTest {
 protected:
  // A race scene with the race track manager, and a local avatar.
  void StartRace(const std::vector<std::string>& environments, const std::string& levelOrder) {
    hub = GameController::Instance();
    hub->selectedGameMode = GameModes::Multiplayer;
    WriteContent("prefabs/RaceOverCollision.json", R"({"name": "RaceOverCollision", "tag": "RaceOver"})");
    std::string list;
    for (const auto& e : environments) list += fmt::format(R"({}"{}")", list.empty() ? "" : ", ", e);
    WriteContent("scenes/GameplayMultiplayer.json", fmt::format(R"({{"objects": [
        {{"name": "RaceTrack", "components": [{{"type": "PatchManagerMultiplayer", "raceLength": 500,
          "Environments": [{}]}}]}},
        {{"name": "Me", "tag": "Player", "components": [{{"type": "NetworkView", "ViewID": 1001}},
          {{"type": "PatchDetector", "isMultiplayer": true}}]}},
        {{"name": "Opponent", "tag": "Player", "components": [{{"type": "NetworkView", "ViewID": 2001, "isMine": false}},
          {{"type": "PatchDetector", "isMultiplayer": true}}]}}]}})",
                                                                list));
    sky::SceneManager::LoadScene("GameplayMultiplayer");
    Step(2);
    race = PatchManagerMultiplayer::Instance.Get();
    ASSERT_NE(race, nullptr);
    race->Player = sky::GameObject::Find("Me");
    race->SetLevelData(levelOrder, "");
    Step(3);
  }

  // The environments loaded so far, in load order (unloading is the detectors' business, not tested here).
  std::vector<std::string> EnvironmentsLoaded() {
    std::vector<std::string> names = LoadedScenes();
    names.erase(names.begin());
    return names;
  }

  GameController* hub = nullptr;
  PatchManagerMultiplayer* race = nullptr;
};

TEST_F(RaceTrackTest, EnvironmentsFollowTheLevelOrderOneSwitchPerFivePatchMoves) {
  for (const char* e : {"R0", "R1"}) WriteEnvironment({.name = e, .lengths = {10, 10, 10}});
  WriteEnvironment({.name = "R2", .lengths = {10, 10, 10}, .special = {1}});
  StartRace({"R0", "R1", "R2"}, "021");
  EXPECT_EQ(EnvironmentsLoaded(), (std::vector<std::string>{"R0"}));
  EXPECT_EQ(sky::SceneManager::GetActiveScene().name(), "R0");
  sky::GameObject* finish = sky::GameObject::Find("RaceOverCollision");
  ASSERT_NE(finish, nullptr);
  EXPECT_EQ(finish->transform()->position(), sky::Vector3(0, 0, 500));

  std::vector<std::string> expected{"R0"};
  for (const char* next : {"R2", "R1", "R0"}) {
    for (int i = 0; i < 4; ++i) race->MovePreviousPatchForward();
    Step(2);
    EXPECT_EQ(EnvironmentsLoaded(), expected) << "four moves are not enough";
    // R2's special patch leaves the ring during these moves and still counts as one.
    race->MovePreviousPatchForward();
    Step(2);
    expected.push_back(next);
    EXPECT_EQ(EnvironmentsLoaded(), expected);
    EXPECT_EQ(sky::SceneManager::GetActiveScene().name(), next) << "every race environment becomes active";
  }
}

TEST_F(RaceTrackTest, OnlyTheLocalAvatarsDetectorDrivesTheTrack) {
  WriteEnvironment({.name = "R0", .lengths = {10, 10, 10}});
  StartRace({"R0"}, "0");
  sky::Collider* volume =
      FindInactive("R0_P1")->transform()->Find("Volume")->gameObject()->GetComponent<sky::Collider>();
  sky::GameObject::Find("Opponent")->GetComponent<PatchDetector>()->OnTriggerEnter(volume);
  EXPECT_FLOAT_EQ(Z("R0_P0"), 0) << "the opponent's copy is ignored";
  sky::GameObject::Find("Me")->GetComponent<PatchDetector>()->OnTriggerEnter(volume);
  EXPECT_FLOAT_EQ(Z("R0_P0"), 30);
  EXPECT_EQ(race->repeatIndex, 1);

  sky::GameObject::Find("Me")->GetComponent<PatchDetector>()->SetAllPatches(false);
  for (const auto& p : race->ActivePatches) EXPECT_FALSE(p->activeSelf());
}

}  // namespace
}  // namespace skyvane::test
