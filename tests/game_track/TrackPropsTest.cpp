// Track props: the door between environments, the door's closing sound, delayed returns to the pool and the
// menu turntable.
#include <gtest/gtest.h>

#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/player/PlayerMovement.h"
#include "game/track/DestroyAfterDelay.h"
#include "game/track/Door.h"
#include "game/track/DoorCloseTrigger.h"
#include "game/track/ObjectPooler.h"
#include "game/track/RotateObject.h"
#include "platform/anim/AnimationEvents.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/HeadlessAudioBackend.h"
#include "platform/input/InputTestDevices.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/prefs/PlayerPrefs.h"
#include "tests/audio/TestSound.h"
#include "tests/support/EngineFixture.h"

namespace skyvane {
namespace {

// Drives the track props through the engine fixture, with sound going to a headless output whose
// play records the tests read back. StartShell sets up the hub with its sounds and BuildDoor loads
// the scenes and fills the door, player and obstacle pointers, so Touch may be used only after
// BuildDoor. Touch hands a collider straight to the door's trigger handler, and Seconds then steps
// frames so that tweens and timers run. The tests for the closing sound, the pool and the
// turntable build their own objects and need neither helper.
class TrackPropsTest : public sky::test::EngineTest {
 protected:
  // The output is held by reference, so it has to be bound here in the initializer list.
  TrackPropsTest() : out(sky::AudioOutput::UseHeadless()) {}
  ~TrackPropsTest() override {
    // A derived destructor runs before the base one, so the output is closed while the engine
    // fixture still stands.
    sky::AudioOutput::Close();
  }

  // A clip named "door" lands in resources/Sounds/door.wav and is loaded as "Sounds/door", without
  // the extension.
  void WriteClip(const std::string& name) {
    sky::test::WriteFile(content.path() / "resources" / "Sounds" / (name + ".wav"),
                         sky::test::MakeWav(sky::test::Sine(2000, 40, 0.5), 8000, 1, 16));
  }

  // The hub with its sound controller: a door clip and two gameplay tracks.
  void StartShell() {
    for (const char* clip : {"door", "track0", "track1", "close"}) WriteClip(clip);
    WriteContent("resources/Sound Manager.json", R"({"type": "SoundManager", "doorOpen_SFX": "Sounds/door",
        "soundTracks": ["Sounds/track0", "Sounds/track1"]})");
    // The clips and the sound manager's description are on disk before the hub is first asked for,
    // because the assertion below needs the controller to exist one frame later.
    hub = GameController::Instance();
    Step();
    ASSERT_TRUE(hub->_soundController);
    // Drops whatever the start-up played, so that Heard reports just what the test itself causes.
    out.ClearRecords();
  }

  // Scenes: the gameplay scene (the start scene), an environment being left, and `loadEntered` the one with
  // the door. The door's holder is marked first environment or not; without a holder the door has none.
  void BuildDoor(bool loadEntered, const char* holder) {
    WriteContent("scenes/Left.json", R"({"objects": [{"name": "OldPatch"}]})");
    // The holder text is pasted in as a bare JSON literal, so it must be "true" or "false". Null
    // leaves out both the holder object and the door's _patchHolder entry. The trailing comma
    // belongs to the holder's text, which keeps the object list valid when that text is empty.
    std::string holderObject = holder ? fmt::format(R"({{"id": "holder", "name": "Holder", "components": [
        {{"type": "PatchHolder", "isFirstEnvironment": {}}}]}},)", holder) : "";
    // Neither leaf plays by itself (autoPlay is false), so a leaf found at x = -2 or 2 was set
    // moving by the door.
    WriteContent("scenes/Entered.json", fmt::format(R"({{"objects": [{}
        {{"id": "stop", "name": "BulletStop", "components": [{{"type": "BoxCollider", "size": [6, 6, 0.2]}}]}},
        {{"name": "Door", "components": [{{"type": "BoxCollider", "isTrigger": true, "size": [6, 6, 1]}},
          {{"type": "Door", "Doors": [{{"ref": "left"}}, {{"ref": "right"}}],
            "bulletStopCollider": {{"ref": "stop", "component": "BoxCollider"}}{}}}],
         "children": [
          {{"id": "left", "name": "Left", "components": [{{"type": "TweenAnimation", "animationType": 1,
             "endValueV3": [-2, 0, 0], "duration": 0.5, "autoPlay": false}}]}},
          {{"id": "right", "name": "Right", "components": [{{"type": "TweenAnimation", "animationType": 1,
             "endValueV3": [2, 0, 0], "duration": 0.5, "autoPlay": false}}]}}]}}]}})",
                                                  holderObject, holder ? R"(, "_patchHolder": {"ref": "holder", "component": "PatchHolder"})" : ""));
    // The player and the drone are created before the two scenes are loaded, so they belong to
    // neither and outlive their unloading.
    sky::GameObject* p = sky::GameObject::Create("Player");
    p->set_tag("Player");
    p->AddComponent<sky::CapsuleCollider>();
    sky::GameObject* model = sky::GameObject::Create("Model", p->transform());
    model->AddComponent<sky::Animator>();
    movement = p->AddComponent<PlayerMovement>();
    player = p;
    sky::GameObject* o = sky::GameObject::Create("Drone");
    o->set_tag("Obstacles");
    o->AddComponent<sky::BoxCollider>();
    obstacle = o;
    // Additive loading keeps the start scene at index 0. With loadEntered the result is three
    // scenes: the start scene, Left and Entered.
    sky::SceneManager::LoadSceneAsync("Left", sky::LoadSceneMode::Additive);
    if (loadEntered) sky::SceneManager::LoadSceneAsync("Entered", sky::LoadSceneMode::Additive);
    Step(2);
    // Entered is loaded in this case too, since the door lives in it. The difference is that Left
    // goes first, which leaves two scenes instead of three.
    if (!loadEntered) {
      // The door stands in the environment being left.
      sky::SceneManager::UnloadSceneAsync("Left");
      sky::SceneManager::LoadSceneAsync("Entered", sky::LoadSceneMode::Additive);
      Step(2);
    }
    // The door comes out of a scene file, so it is looked up by type once the load has had its
    // frames.
    door = sky::FindObjectOfType<Door>();
    ASSERT_NE(door, nullptr);
    out.ClearRecords();
  }

  // Adding 0.5 rounds to the nearest frame: 0.9 s gives 54 steps even if the product comes out
  // slightly below 54.
  void Seconds(double s) { Step(static_cast<int>(s * 60.0 + 0.5)); }

  // No physics contact is involved, so positions don't matter, but the object must carry a
  // collider.
  void Touch(sky::GameObject* who) { door->OnTriggerEnter(who->GetComponent<sky::Collider>()); }

  // Returns the clips started since the last ClearRecords, in order, and skips records of other
  // kinds.
  std::vector<std::string> Heard() const {
    std::vector<std::string> clips;
    for (const auto& r : out.records())
      if (r.kind == sky::AudioPlayRecord::Kind::Play) clips.push_back(r.clip);
    return clips;
  }

  sky::HeadlessAudioBackend& out;
  // Plain pointers to engine objects. They don't notice when their object is destroyed, and each
  // BuildDoor overwrites all but the hub.
  GameController* hub = nullptr;
  Door* door = nullptr;
  sky::GameObject* player = nullptr;
  sky::GameObject* obstacle = nullptr;
  PlayerMovement* movement = nullptr;
};

TEST_F(TrackPropsTest, ThePlayerOpensTheDoorOnceAndTheEnteredEnvironmentBecomesActive) {
  StartShell();
  BuildDoor(true, "false");
  // Loading the environments additively has not changed the active scene, so the switch seen below
  // comes from the door.
  ASSERT_EQ(sky::SceneManager::GetActiveScene().name(), "Untitled");
  Touch(player);
  EXPECT_EQ(Heard(), (std::vector<std::string>{"Sounds/track1", "Sounds/door"})) << "next track, then the door";
  EXPECT_EQ(sky::SceneManager::GetActiveScene().name(), "Entered");
  EXPECT_TRUE(door->hasPassed);
  EXPECT_FALSE(sky::GameObject::Find("BulletStop")->GetComponent<sky::Collider>()->enabled());
  EXPECT_TRUE(movement->isFrontCam) << "the avatar waves to the front camera";
  // The leaves take 0.5 s, so after 0.6 s they must rest exactly on their end values.
  Seconds(0.6);
  EXPECT_EQ(sky::GameObject::Find("Left")->transform()->localPosition(), sky::Vector3(-2, 0, 0));
  EXPECT_EQ(sky::GameObject::Find("Right")->transform()->localPosition(), sky::Vector3(2, 0, 0));

  out.ClearRecords();
  // Puts the start scene back as the active one; otherwise a second switch to Entered would go
  // unnoticed.
  sky::SceneManager::SetActiveScene(sky::SceneManager::GetSceneAt(0));
  Touch(player);
  EXPECT_TRUE(Heard().empty()) << "a second contact does nothing";
  EXPECT_EQ(sky::SceneManager::GetActiveScene().name(), "Untitled");
}

TEST_F(TrackPropsTest, InARaceTheDoorOpensWithoutTheWave) {
  StartShell();
  // The mode is set on the hub that StartShell created, and before the contact that reads it.
  hub->selectedGameMode = GameModes::Multiplayer;
  BuildDoor(true, "false");
  Touch(player);
  EXPECT_TRUE(door->hasPassed);
  EXPECT_FALSE(movement->isFrontCam);
}

TEST_F(TrackPropsTest, ObstaclesThatReachTheDoorGoBackToThePool) {
  StartShell();
  BuildDoor(true, "false");
  Touch(obstacle);
  EXPECT_FALSE(obstacle->activeSelf());
  // A drone must not use up the door's single opening, so hasPassed stays false and no sound
  // plays.
  EXPECT_FALSE(door->hasPassed);
  EXPECT_TRUE(Heard().empty());
}

TEST_F(TrackPropsTest, TheDoorRemovesItselfAfterFourSecondsInTheFirstEnvironmentOtherwiseSeven) {
  struct Case {
    const char* holder;
    double lifetime;
  } cases[] = {{"true", 4.0}, {"false", 7.0}, {nullptr, 7.0}};
  // Each case is checked 0.1 s either side of its limit: for 4.0 the door still exists 3.9 s after
  // the touch and is gone at 4.1 s. A door without a holder counts as one outside the first
  // environment.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder ? c.holder : "no holder");
    BuildDoor(true, c.holder);
    // A Ref turns false when its object is destroyed, which the raw door pointer can't show.
    sky::Ref<sky::GameObject> doorObject(door->gameObject());
    Touch(player);
    Seconds(c.lifetime - 0.1);
    EXPECT_TRUE(doorObject);
    Seconds(0.2);
    EXPECT_FALSE(doorObject);
    // Clears the ground for the next case, which loads scenes of the same names and creates a new
    // player and drone. The steps give the asynchronous unloads time to finish.
    for (const char* s : {"Left", "Entered"}) sky::SceneManager::UnloadSceneAsync(s);
    sky::DestroyImmediate(player);
    sky::DestroyImmediate(obstacle);
    Step(2);
  }
}

TEST_F(TrackPropsTest, WithOnlyOneEnvironmentLoadedOpeningLeavesTheActiveSceneAlone) {
  StartShell();
  BuildDoor(false, "true");
  // The start scene and Entered: with no second environment, the door has nothing to switch
  // between.
  ASSERT_EQ(sky::SceneManager::sceneCount(), 2);
  Touch(player);
  EXPECT_TRUE(door->hasPassed);
  EXPECT_EQ(sky::SceneManager::GetActiveScene().name(), "Untitled");
}

TEST_F(TrackPropsTest, TheDoorsClosingSoundFollowsTheMusicSettingNotTheSoundSetting) {
  WriteClip("close");
  struct Case {
    int music, sound;  // 0 = on, 1 = off
    bool heard;
  } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, true}};
  // The second case is silent with sound on and the third is heard with sound off, so together
  // they show which setting decides.
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("music {} sound {}", c.music, c.sound));
    GamePreferences::SetMusic(c.music);
    GamePreferences::SetSound(c.sound);
    sky::GameObject* go = sky::GameObject::Create("DoorClose");
    auto* source = go->AddComponent<sky::AudioSource>();
    // With play on awake turned off, a recorded play can come only from the trigger.
    source->set_playOnAwake(false);
    source->set_clip(sky::Resources::Load<sky::AudioClip>("Sounds/close"));
    go->AddComponent<DoorCloseTrigger>()->Doorsound = source;
    out.ClearRecords();
    // As the door's animation calls it.
    sky::AnimationEvent event;
    event.functionName = "DoorSound";
    EXPECT_EQ(sky::AnimationEvents::Dispatch(*go, event), 1);
    EXPECT_EQ(Heard().size(), c.heard ? 1u : 0u);
    sky::DestroyImmediate(go);
  }
}

TEST_F(TrackPropsTest, APooledEffectGoesBackToItsContainerAfterItsDurationEvenWhenMovedOntoThePlayer) {
  WriteContent("prefabs/Impact.json", R"({"name": "Impact", "components": [
      {"type": "DestroyAfterDelay", "destroyDuration": 1.0, "SendBackToPool": true}]})");
  auto* pooler = sky::GameObject::Create("Pooler")->AddComponent<ObjectPooler>();
  pooler->poolData = {PoolData{"Effects", {PoolObjectData{sky::Resources::LoadPrefab("Impact"), 2}}, 0}};
  Step();
  sky::GameObject* carrier = sky::GameObject::Create("Player");
  sky::GameObject* impact = pooler->InstantiateObject("Impact", {0, 0, 10}, sky::Quaternion::identity());
  sky::Transform* container = pooler->FindContainer("Effects")->transform();
  // Moves the effect out of its container after it was handed out, as when it sticks to the
  // player.
  impact->transform()->SetParent(carrier->transform(), false);
  impact->transform()->set_localPosition({});
  Seconds(0.5);
  // Handed out again meanwhile: the timer starts over.
  impact->SetActive(false);
  impact->SetActive(true);
  // This is 1.4 s after the first hand-out, past the 1 s duration. The effect is still active, so
  // switching it off dropped the first timer.
  Seconds(0.9);
  EXPECT_TRUE(impact->activeSelf());
  Seconds(0.2);
  EXPECT_FALSE(impact->activeSelf());
  EXPECT_EQ(impact->transform()->parent(), carrier->transform())
      << "the parent when the timer restarted is the one it returns to";

  // Handed out from the container, moved onto the player: it comes back to the container.
  impact->SetActive(true);
  // The activation just above happened under the carrier. Moving to the container and toggling
  // once more makes the container the parent noted at the restart, and the later move to the
  // carrier must not change that.
  impact->transform()->SetParent(container, false);
  impact->SetActive(false);
  impact->SetActive(true);
  impact->transform()->SetParent(carrier->transform(), false);
  Seconds(1.1);
  EXPECT_FALSE(impact->activeSelf());
  EXPECT_EQ(impact->transform()->parent(), container);
}

TEST_F(TrackPropsTest, WithoutSendBackToPoolTheObjectIsDestroyedAfterItsDuration) {
  sky::GameObject* go = sky::GameObject::Create("Smoke");
  // Kept inactive until the duration is set, so that the timer starts with 0.5 s and not with the
  // default.
  go->SetActive(false);
  auto* d = go->AddComponent<DestroyAfterDelay>();
  d->destroyDuration = 0.5f;
  go->SetActive(true);
  sky::Ref<sky::GameObject> ref(go);
  Seconds(0.4);
  EXPECT_TRUE(ref);
  Seconds(0.2);
  EXPECT_FALSE(ref);
}

TEST_F(TrackPropsTest, TheTurntableTurnsAgainstTheSidewaysPointerMovement) {
  sky::InputTestDevices devices;
  sky::GameObject* go = sky::GameObject::Create("Avatar");
  auto* turn = go->AddComponent<RotateObject>();
  Step();
  devices.MoveMouseBy({2, 3});
  devices.Press(devices.mouse().leftButton());
  Step();
  EXPECT_EQ(turn->_rotation, sky::Vector2(2, 3));
  // A sideways movement of 2 turns the avatar by -50 degrees. DeltaAngle gives the signed
  // difference, so a yaw read back as 310 also compares as -50.
  EXPECT_NEAR(sky::Mathf::DeltaAngle(0.0f, go->transform()->eulerAngles().y), -50.0f, 0.01f);
  EXPECT_NEAR(go->transform()->eulerAngles().x, 0.0f, 0.01f) << "vertical movement is ignored";
  devices.Release(devices.mouse().leftButton());
  Step();
  // Releasing the button must clear the stored movement, or the avatar would keep turning.
  EXPECT_EQ(turn->_rotation, sky::Vector2(0, 0));
}

}  // namespace
}  // namespace skyvane
