// Flight: the run start, speed steps and their cap, the speed bonus, pushes, stop and resume, the slide back,
// gestures with the front camera, and the race avatar's differences.
#include "tests/game_player/PlayerRig.h"

#include "game/multiplayer/GameplayControllerMultiplayer.h"
#include "game/multiplayer/PatchManagerMultiplayer.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/camera/FollowCamera.h"
#include "platform/realtime/Realtime.h"
#include "platform/ui/RectTransform.h"

namespace skyvane::test {
namespace {

// Flies the rig's avatar frame by frame and compares its speed, body velocity, position and
// animator values with what the steering, speed steps, pushes and camera gestures should give.
// Most cases build the avatar, start the run and step for a set time, so the checks hang on how
// the waits add up. FrontCameraTest adds a picture frame to slide. RaceMovementTest puts a
// networked avatar together by hand, because its owner flag has to be set before the avatar wakes.
// The last test loads a whole player from a prefab file instead.
class MovementTest : public PlayerRig {};

TEST_F(MovementTest, TheRunStartsOnceOnTheFirstSteeringAfterTheGameHasStarted) {
  Build();
  int moved = 0;
  movement->PlayerHasMoved.Add([&] { ++moved; });
  // The stick is already held here, before the game has started, and ten frames must not turn it
  // into a run.
  Steer({0.5f, 0.0f});
  Step(10);
  EXPECT_FALSE(movement->HasPlayerStartedMoving()) << "steering before the avatar is ready does nothing";
  EXPECT_FLOAT_EQ(body->velocity().sqrMagnitude(), 0.0f);

  hub->isGameStarted = true;
  // The stick is released before the frames are stepped, so the earlier steering cannot start the
  // run now that the game is on.
  Steer({0.0f, 0.0f});
  Step(10);
  EXPECT_FALSE(movement->HasPlayerStartedMoving()) << "a resting stick does not start the run";

  Steer({0.5f, 0.0f});
  Step();
  EXPECT_TRUE(movement->HasPlayerStartedMoving());
  EXPECT_EQ(moved, 1);
  EXPECT_TRUE(anim->GetBool("isMoving"));
  // Steering stays held for 30 more frames, which would raise the count if the start were
  // repeated.
  Step(30);
  EXPECT_EQ(moved, 1) << "the run starts once";
  EXPECT_GT(body->velocity().z, 1.0f);
  EXPECT_GT(body->velocity().x, 0.1f);
  EXPECT_GT(anim->GetFloat("X"), 0.1f) << "the blend parameter eases towards the input";
}

TEST_F(MovementTest, JumpAloneAlsoStartsTheRun) {
  Build();
  hub->isGameStarted = true;
  // Steering is left alone, so the trigger is the one input that can start the run.
  devices.Set(devices.gamepad().rightTrigger(), 1.0f);
  Step();
  EXPECT_TRUE(movement->HasPlayerStartedMoving());
}

struct StepCase {
  const char* what;
  // Start speed, step size and cap. The cap is compared before a step is added, so the final speed
  // can lie above it by less than one step.
  float velocity, increase, cap;
  float expected;
};

TEST_F(MovementTest, SpeedStepsStopAtTheCapTestedBeforeEachStep) {
  // From 29.5 the test against 30 passes once, the speed becomes 30.5 and the next test fails.
  // From 28 it goes to 29, then 30, and stops there.
  const StepCase cases[] = {
      {"at the cap: no step", 30.0f, 1.0f, 30.0f, 30.0f},
      {"just below: one step ends above", 29.5f, 1.0f, 30.0f, 30.5f},
      {"two below: two steps", 28.0f, 1.0f, 30.0f, 30.0f},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.what);
    RigOptions o;
    o.velocity = c.velocity;
    o.increase = c.increase;
    o.cap = c.cap;
    // Two seconds at this interval leave room for many more steps than a row needs, so it is the
    // cap that ends them and not the time.
    o.interval = 0.1f;
    Build(o);
    StartRun();
    StepSeconds(2.0);
    EXPECT_FLOAT_EQ(movement->Velocity, c.expected);
    // A speed step moves both values together, unlike the speed bonus, which leaves
    // LastSetVelocity alone.
    EXPECT_FLOAT_EQ(movement->LastSetVelocity, c.expected);
    player->SetActive(false);
    // The old avatar is removed and a frame passes before the next row builds its own.
    sky::Destroy(player);
    Step();
  }
}

TEST_F(MovementTest, StepsComeOnTheStartFrameThenEveryInterval) {
  RigOptions o;
  // The first step comes at once and makes 11, so the counts below start from there.
  o.velocity = 10.0f;
  o.interval = 0.105f;  // seven frames of 1/60 s
  o.cap = 100.0f;
  Build(o);
  StartRun();
  EXPECT_FLOAT_EQ(movement->Velocity, 11.0f) << "the timer starts at 0, so the first step is immediate";
  // Six frames are 0.1 s, short of 0.105; the seventh reaches 0.117 s and brings the next step.
  // The 14 frames after that hold two more, from 12 to 14.
  Step(6);
  EXPECT_FLOAT_EQ(movement->Velocity, 11.0f);
  Step(1);
  EXPECT_FLOAT_EQ(movement->Velocity, 12.0f);
  Step(14);
  EXPECT_FLOAT_EQ(movement->Velocity, 14.0f);
}

TEST_F(MovementTest, TheSpeedBonusHoldsTheStepsAndGivesBackTheLastSetSpeed) {
  RigOptions o;
  o.interval = 0.5f;
  Build(o);
  StartRun();
  // From 10 the speed goes to 11 on the start frame and to 12 at 0.5 s; the next step would be due
  // at 1.0 s.
  StepSeconds(0.6);
  ASSERT_FLOAT_EQ(movement->Velocity, 12.0f);
  // Passing false turns the bonus on and true takes it off. It adds 3 to Velocity, while
  // LastSetVelocity keeps the 12 to go back to.
  movement->SetSpeedMultiplier(false);
  EXPECT_FLOAT_EQ(movement->Velocity, 15.0f);
  EXPECT_FLOAT_EQ(movement->LastSetVelocity, 12.0f);
  EXPECT_TRUE(anim->GetBool("isRolling"));
  // Long enough for several half-second steps, none of which may happen while the bonus is on.
  StepSeconds(2.0);
  EXPECT_FLOAT_EQ(movement->Velocity, 15.0f) << "no step while boosted";
  // Set by hand so that the end of the bonus can be seen to clear a jump still pending.
  anim->SetTrigger("isJump");
  movement->SetSpeedMultiplier(true);
  EXPECT_FLOAT_EQ(movement->Velocity, 12.0f);
  EXPECT_FALSE(anim->GetBool("isRolling"));
  EXPECT_FALSE(anim->GetBool("isJump"));
  StepSeconds(0.6);
  EXPECT_FLOAT_EQ(movement->Velocity, 13.0f) << "steps resume";
}

TEST_F(MovementTest, APushSteersTheBodyUntilItsLatestTimerEnds) {
  Build();
  StartRun();
  StepSeconds(0.3);
  // Ends 0.1 s, or six frames, from now unless replaced. The second push comes one frame later and
  // so ends one frame later.
  movement->AddForce(0.1f, PushDirection::Left);
  Step();  // 1/60 s later the push is replaced
  movement->AddForce(0.1f, PushDirection::Right);
  Step(5);  // the first push's 0.1 s are over; the second's are not
  EXPECT_TRUE(movement->_allowObstacleEffect);
  EXPECT_EQ(movement->_currDir, PushDirection::Right);
  EXPECT_GT(body->velocity().x, 0.5f);
  // Now seven frames, about 0.117 s, after the second push, so its own timer has run out. Had the
  // first timer still counted, the check at five frames would have failed.
  Step(2);
  EXPECT_FALSE(movement->_allowObstacleEffect);
}

TEST_F(MovementTest, APushEndingDuringTheBonusTakesTheBonusAway) {
  Build();
  StartRun();
  movement->SetSpeedMultiplier(false);
  ASSERT_FLOAT_EQ(movement->Velocity, movement->LastSetVelocity + 3.0f);
  // The push lasts 0.04 s, well inside the 0.1 s stepped next. Its end sets Velocity to
  // LastSetVelocity, which removes the bonus of 3 without SetSpeedMultiplier being called.
  movement->AddForce(0.04f, PushDirection::Up);
  StepSeconds(0.1);
  EXPECT_FLOAT_EQ(movement->Velocity, movement->LastSetVelocity);
}

TEST_F(MovementTest, APushWhileInvincibleStillEndsAndResetsVelocity) {
  Build();
  StartRun();
  Steer({1.0f, 0.0f});
  StepSeconds(0.2);
  health->isInvincible = true;
  // Lifted by 5 by hand, so that the reset at the end of the push can be told from a speed that
  // never changed.
  movement->Velocity = movement->LastSetVelocity + 5.0f;
  movement->AddForce(0.2f, PushDirection::Left);
  // 0.15 s into a push of 0.2 s. The push points left and the stick right, so a positive x shows
  // that the steering won.
  StepSeconds(0.15);
  EXPECT_GT(body->velocity().x, 0.5f) << "the steering acceleration still applies";
  // 0.25 s in total, past the end of the push: invincibility may cancel its effect but must not
  // keep its timer from finishing.
  StepSeconds(0.1);
  EXPECT_FALSE(movement->_allowObstacleEffect);
  EXPECT_FLOAT_EQ(movement->Velocity, movement->LastSetVelocity);
}

TEST_F(MovementTest, TheWholeVelocityIsCappedAtTheCurrentSpeed) {
  Build();
  StartRun();
  // Full deflection on both axes asks for the most sideways and upward speed, which is the hardest
  // case for a limit on the whole vector.
  Steer({1.0f, 1.0f});
  StepSeconds(3.0);
  const sky::Vector3 v = body->velocity();
  // The cap is applied before the step's own acceleration, so one step of it may show.
  const float oneStep = (movement->Velocity + movement->StrafeSpeed * 1.5f) * 0.02f + movement->StrafeSpeed * 0.02f;
  EXPECT_LE(v.magnitude(), movement->Velocity + oneStep);
  // The length is limited, not the single axes, so speed spent on steering is missing in front. At
  // a length of 10, for instance, 6 across leaves 8 forward.
  EXPECT_LT(v.z, movement->Velocity - 0.5f) << "steering takes its share from the forward motion";
}

TEST_F(MovementTest, StopHoldsASinglePlayerAvatarButNotARaceAvatar) {
  for (bool race : {false, true}) {
    SCOPED_TRACE(race ? "race" : "single");
    RigOptions o;
    o.multiplayer = race;
    Build(o);
    StartRun();
    StepSeconds(0.3);
    // Clears the velocity for both kinds at once. The difference shows afterwards: the race avatar
    // picks up speed again by itself, the single-player one waits for ResumePlayer.
    movement->StopPlayer();
    EXPECT_FLOAT_EQ(body->velocity().sqrMagnitude(), 0.0f);
    StepSeconds(0.3);
    if (race) {
      EXPECT_GT(body->velocity().z, 1.0f);
    } else {
      EXPECT_FLOAT_EQ(body->velocity().sqrMagnitude(), 0.0f);
      movement->ResumePlayer();
      StepSeconds(0.3);
      EXPECT_GT(body->velocity().z, 1.0f);
    }
    player->SetActive(false);
    sky::Destroy(player);
    Step();
  }
}

TEST_F(MovementTest, SlidingBackMovesSevenBackOverASecondThenFliesOn) {
  Build();
  sky::GameObject* sparks = sky::GameObject::Create("Sparks", player->transform());
  movement->ReverseMovementParticles = sparks->AddComponent<sky::ParticleSystem>();
  // Hidden at first, so that the slide is seen both to show the particles and to put them away.
  sparks->SetActive(false);
  StartRun();
  StepSeconds(0.5);
  const float z0 = player->transform()->position().z;
  movement->MovePlayerBack(7.0f);
  EXPECT_TRUE(sparks->activeSelf());
  EXPECT_FALSE(movement->isPlayerRunning);
  // Half of the one-second slide. Being at least 1 unit back here rules out a jump at the very
  // end.
  StepSeconds(0.5);
  EXPECT_LT(player->transform()->position().z, z0 - 1.0f);
  // 1.05 s in total, just past the slide. The avatar is flying forward again by then, so the
  // distance is checked with a tolerance of 0.6.
  StepSeconds(0.55);
  EXPECT_NEAR(player->transform()->position().z, z0 - 7.0f, 0.6f);
  EXPECT_TRUE(movement->isPlayerRunning);
  EXPECT_FALSE(sparks->activeSelf());
}

TEST_F(MovementTest, TotalTimeShowsHoursMinutesAndWholeSeconds) {
  auto clock = std::make_shared<sky::ManualWallClock>(1'700'000'000'000, 60);
  // The manual clock goes in before Build, so the start time of the run is taken from it.
  sky::Time::SetClock(clock);
  GameController::Instance()->selectedGameMode = GameModes::Multiplayer;
  RigOptions o;
  o.multiplayer = true;
  Build(o);
  hub->isGameStarted = true;
  Step();
  // 3723.7 s in milliseconds: 3723 s are 1 h, 2 min and 3 s, and the remaining 700 ms are dropped,
  // not rounded up.
  clock->Advance((3600 + 2 * 60 + 3) * 1000 + 700);
  // The race's end is what records playEndTime, so the clock has to be moved before it.
  EventManager::InvokeRaceEnded();
  EXPECT_EQ(movement->GetTotalTime(), "01:02:03");
  // An end before the start must come out as zeros and not as a negative time.
  movement->playEndTime = movement->playStartTime - 5000;
  EXPECT_EQ(movement->GetTotalTime(), "00:00:00") << "no end recorded shows no time";
}

// Adds the front camera and its picture frame to the built avatar. The frame rests out of view at
// x -239 and slides to +239 when shown.
class FrontCameraTest : public PlayerRig {
 protected:
  void SetUp() override {
    Build();
    frontCamera = sky::GameObject::Create("FrontCamera");
    frontCamera->SetActive(false);
    frame = static_cast<sky::RectTransform*>(
        sky::GameObject::CreateWithTransform("Frame", sky::ComponentTypeOf<sky::RectTransform>())->transform());
    frame->set_anchoredPosition({-239.0f, 0.0f});
    movement->FrontCamera = frontCamera;
    movement->FrontCameraUI = frame;
  }
  sky::GameObject* frontCamera = nullptr;
  sky::RectTransform* frame = nullptr;
};

TEST_F(FrontCameraTest, ALookBackSlidesThePictureInForTwoSecondsAndOut) {
  movement->LookBack();
  EXPECT_TRUE(anim->GetBool("LookBack"));
  EXPECT_TRUE(frontCamera->activeSelf());
  StepSeconds(0.35);
  EXPECT_NEAR(frame->anchoredPosition().x, 239.0f, 0.01f);
  // At 0.35 s the slide in is over. This call must neither start another slide nor lengthen the
  // stay, which the waits below would reveal: still in at 2.15 s, out again by 2.7 s.
  movement->LookBack();  // already showing: no second slide
  StepSeconds(1.8);
  EXPECT_NEAR(frame->anchoredPosition().x, 239.0f, 0.01f) << "it stays in for two seconds";
  StepSeconds(0.55);
  EXPECT_NEAR(frame->anchoredPosition().x, -239.0f, 0.01f);
  EXPECT_FALSE(frontCamera->activeSelf());
  EXPECT_FALSE(movement->isFrontCam);
}

TEST_F(FrontCameraTest, GesturesWaitWhileRollingAndGameOverHidesThePictureAtOnce) {
  // False switches the bonus on, and with it the rolling during which gestures are ignored.
  movement->SetSpeedMultiplier(false);
  Step(2);  // the animator enters the rolling state
  movement->OnEnvironmentExit();
  movement->PlayAcheivementCompleteAnims();
  EXPECT_FALSE(anim->GetBool("Wave"));
  EXPECT_FALSE(frontCamera->activeSelf()) << "no picture for an ignored gesture";

  movement->SetSpeedMultiplier(true);
  Step(2);
  movement->OnEnvironmentExit();
  EXPECT_TRUE(anim->GetBool("Wave"));
  // Shorter than the slide in, so the game over catches the picture while it is moving.
  StepSeconds(0.15);
  EventManager::InvokeOnGameOver();
  EXPECT_FALSE(frontCamera->activeSelf());
  EXPECT_FLOAT_EQ(frame->anchoredPosition().x, -239.0f);
  // Covers the rest of the slide, the two-second stay and the way out, so a leftover step of the
  // old sequence would move the frame in this time.
  StepSeconds(3.0);
  EXPECT_FLOAT_EQ(frame->anchoredPosition().x, -239.0f) << "the killed slide does not come back";
}

TEST_F(MovementTest, TouchingTheGroundSetsGrounded) {
  RigOptions o;
  // The ground can only be met if the avatar falls, as no run is started here.
  o.gravity = true;
  Build(o);
  sky::GameObject* ground = sky::GameObject::Create("Ground");
  ground->set_tag("Ground");
  // The box is 1 high, so its top lies at y -2.5, below the avatar.
  ground->transform()->set_position({0.0f, -3.0f, 0.0f});
  ground->AddComponent<sky::BoxCollider>()->set_size({10.0f, 1.0f, 10.0f});
  StepSeconds(1.5);
  EXPECT_TRUE(movement->isGrounded);
  EXPECT_TRUE(anim->GetBool("isGrounded"));
}

// Prepares an offline room, the race controller, a camera and a race track, but no avatar: each
// test decides in BuildRacer whether it is the device's own or the opponent's.
class RaceMovementTest : public PlayerRig {
 protected:
  void SetUp() override {
    sky::Realtime::CreateOfflineRoom("race");
    GameController::Instance()->selectedGameMode = GameModes::Multiplayer;
    race = sky::GameObject::Create("Race")->AddComponent<GameplayControllerMultiplayer>();
    race->gameoverScreen = sky::GameObject::Create("GameOver");
    race->gameoverScreen->SetActive(false);
    camera = sky::GameObject::Create("Camera")->AddComponent<sky::FollowCamera>();
    sky::GameObject* trackObject = sky::GameObject::Create("RaceTrack");
    // Kept inactive so that the track does not run; its Instance is set by hand so the avatar can
    // still find it.
    trackObject->SetActive(false);
    track = trackObject->AddComponent<PatchManagerMultiplayer>();
    PatchManagerMultiplayer::Instance = track;
  }
  // Puts the avatar together while it is switched off, so that isMine, the speeds and the body are
  // in place when SetActive wakes the movement. Ownership decides what happens at that moment, so
  // setting it afterwards would be too late.
  void BuildRacer(bool mine) {
    RigOptions o;
    o.multiplayer = true;
    o.gameplayController = false;
    hub = GameController::Instance();
    controls = sky::GameObject::Create("Controls")->AddComponent<ControlsManager>();
    player = sky::GameObject::Create("Racer");
    player->SetActive(false);
    body = player->AddComponent<sky::Rigidbody>();
    body->set_useGravity(false);
    view = player->AddComponent<sky::NetworkView>();
    view->isMine = mine;
    sky::GameObject::Create("Model", player->transform());
    cameraTarget = sky::GameObject::Create("CameraTarget", player->transform());
    movement = player->AddComponent<PlayerMovement>();
    movement->Velocity = 10.0f;
    // The cap equals the start speed, so no speed step can happen and a difference from 10 can
    // only come from the bonus or a remote call.
    movement->MaxVelocityCap = 10.0f;
    movement->isMultiplayer = true;
    movement->RB = body;
    player->SetActive(true);
    Step();
  }
  GameplayControllerMultiplayer* race = nullptr;
  PatchManagerMultiplayer* track = nullptr;
  sky::FollowCamera* camera = nullptr;
  sky::NetworkView* view = nullptr;
};

TEST_F(RaceMovementTest, TheOwnAvatarDrawsASpeedBonusAndTakesTheCamera) {
  BuildRacer(true);
  // The bonus is drawn anew, so the test checks its range and keeps the value for the comparison
  // after the remote call.
  const float bonus = movement->Velocity - 10.0f;
  EXPECT_GE(bonus, 0.1f);
  EXPECT_LE(bonus, 1.3f);
  EXPECT_FLOAT_EQ(movement->LastSetVelocity, 10.0f) << "the bonus is not a speed step";
  EXPECT_EQ(camera->Follow.Get(), cameraTarget->transform());
  EXPECT_EQ(track->Player.Get(), player) << "the own avatar drives the race track";

  // Accepted, this call would have given 10.5 and lost the drawn bonus.
  view->Deliver("SetSpeed", {0.5f});
  EXPECT_FLOAT_EQ(movement->Velocity, 10.0f + bonus) << "nobody else sets this device's own avatar's speed";
  hub->isGameStarted = true;
  Step();
  EXPECT_TRUE(movement->HasPlayerStartedMoving()) << "a race avatar starts with the race, without input";
  view->Deliver("DisconnectRPC", {});
  EXPECT_TRUE(race->gameoverScreen->activeSelf());
}

TEST_F(RaceMovementTest, TheOpponentsCopyOnlyTakesRemoteCalls) {
  BuildRacer(false);
  EXPECT_FLOAT_EQ(movement->Velocity, 10.0f) << "only the owner draws the bonus and tells the other";
  EXPECT_EQ(camera->Follow.Get(), nullptr);
  EXPECT_EQ(track->Player.Get(), nullptr);
  hub->isGameStarted = true;
  // Half a second with the race running: the own avatar would have started in the first frame, but
  // this one has to stay still.
  StepSeconds(0.5);
  EXPECT_FALSE(movement->HasPlayerStartedMoving());
  EXPECT_FLOAT_EQ(body->velocity().sqrMagnitude(), 0.0f);
  // The value sent is the bonus, not the speed: 10 plus 0.7 gives 10.7.
  view->Deliver("SetSpeed", {0.7f});
  EXPECT_FLOAT_EQ(movement->Velocity, 10.7f);
}

}  // namespace
}  // namespace skyvane::test

namespace skyvane::test {
namespace {

TEST_F(MovementTest, APlayerPrefabFileConfiguresEveryComponent) {
  // The refs "player" and "front" name ids within this same file. The values are picked to be told
  // apart, so a field that is not read shows up as a mismatch below.
  WriteContent("prefabs/Player.json", R"({
    "name": "Player", "tag": "Player",
    "components": [
      {"type": "Rigidbody", "useGravity": false},
      {"type": "CapsuleCollider"},
      {"type": "PlayerMovement", "Velocity": 12.5, "StrafeSpeed": 7, "IncreaseFactor": 0.5, "SpeedTimer": 3,
       "MaxVelocityCap": 40, "isPlayerRunning": true, "isMultiplayer": false, "RB": {"ref": "player"},
       "FrontCamera": {"ref": "front"}},
      {"type": "HealthScript", "totalHealth": 250},
      {"type": "PlayerInteractions", "playerEffectSpawnOffset": [0, 0.5, 1], "instaKill": true,
       "coinTransform": {"ref": "front"}},
      {"type": "ScoreManager", "scoreIncrementFactor": 20}
    ],
    "id": "player",
    "children": [{"id": "front", "name": "FrontCamera", "active": false}]})");
  // Creates the hub first, so it is there when the copied components start.
  GameController::Instance();
  sky::GameObject* copy = sky::Instantiate(sky::Resources::LoadPrefab("Player"));
  ASSERT_NE(copy, nullptr);
  // One frame lets the copied components start, and the values they derive, such as
  // LastSetVelocity and currentHealth, are checked after it.
  Step();
  auto* m = copy->GetComponent<PlayerMovement>();
  ASSERT_NE(m, nullptr);
  EXPECT_FLOAT_EQ(m->Velocity, 12.5f);
  EXPECT_FLOAT_EQ(m->LastSetVelocity, 12.5f);
  EXPECT_FLOAT_EQ(m->StrafeSpeed, 7.0f);
  EXPECT_FLOAT_EQ(m->IncreaseFactor, 0.5f);
  EXPECT_FLOAT_EQ(m->SpeedTimer, 3.0f);
  EXPECT_FLOAT_EQ(m->MaxVelocityCap, 40.0f);
  // The ref must lead to the copy's own body, not to that of the loaded template, or several
  // copies would share one.
  EXPECT_EQ(m->RB.Get(), copy->GetComponent<sky::Rigidbody>()) << "references point into the copy";
  ASSERT_NE(m->FrontCamera.Get(), nullptr);
  EXPECT_EQ(m->FrontCamera->transform()->parent(), copy->transform());
  EXPECT_FLOAT_EQ(copy->GetComponent<HealthScript>()->currentHealth, 250.0f);
  auto* p = copy->GetComponent<PlayerInteractions>();
  EXPECT_TRUE(p->instaKill);
  EXPECT_FLOAT_EQ(p->playerEffectSpawnOffset.z, 1.0f);
  EXPECT_EQ(p->coinTransform.Get(), m->FrontCamera->transform());
  EXPECT_EQ(p->playerHealth.Get(), copy->GetComponent<HealthScript>());
  // The file says 20 and the component ends up with a multiplier of 2.0, so this is a derived
  // value and not the one read.
  EXPECT_FLOAT_EQ(copy->GetComponent<ScoreManager>()->scoreIncrementMultiplier, 2.0f);
  // Loading and starting the whole player must not log a single error.
  EXPECT_EQ(log.CountLevel(sky::LogLevel::Error), 0);
}

}  // namespace
}  // namespace skyvane::test
