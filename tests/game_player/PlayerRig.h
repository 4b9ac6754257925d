// A single-player avatar on a headless engine, assembled the way the gameplay scene assembles it: the hub,
// a controls manager fed by a test gamepad, the scene controller, and the player object with its body,
// animator, movement, health, contacts and score.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/achievements/Achievements.h"
#include "game/achievements/AchievementsManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/player/ControlsManager.h"
#include "game/player/HealthScript.h"
#include "game/player/PlayerInteractions.h"
#include "game/player/PlayerMovement.h"
#include "game/run/GameplayController.h"
#include "game/run/ScoreManager.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/input/InputTestDevices.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "tests/support/EngineFixture.h"

namespace skyvane::test {

// The avatar's parameters, and a rolling state entered while "isRolling" is set.
inline constexpr const char* kAvatarController = R"({
  "parameters": [
    {"name": "isMoving", "type": "Bool"}, {"name": "X", "type": "Float"}, {"name": "Y", "type": "Float"},
    {"name": "isRolling", "type": "Bool"}, {"name": "isJump", "type": "Trigger"},
    {"name": "isSlidingRight", "type": "Trigger"}, {"name": "isSlidingLeft", "type": "Trigger"},
    {"name": "isGrounded", "type": "Bool"}, {"name": "Wave", "type": "Trigger"},
    {"name": "LookBack", "type": "Trigger"}, {"name": "ThumbsUp", "type": "Trigger"},
    {"name": "Dab", "type": "Trigger"}, {"name": "BicepFlex", "type": "Trigger"},
    {"name": "Hit1", "type": "Trigger"}, {"name": "Hit2", "type": "Trigger"}],
  "layers": [{"name": "Base Layer", "defaultState": "Fly", "states": [
    {"name": "Fly", "transitions": [{"to": "RollLoop", "conditions": [{"parameter": "isRolling", "mode": "If"}]}]},
    {"name": "RollLoop", "transitions": [{"to": "Fly", "conditions": [{"parameter": "isRolling", "mode": "IfNot"}]}]}
  ]}]})";

// Build copies most of these into the components while the player is still inactive, so they are
// in place when it wakes. The scene controller switch is different: it decides whether that object
// is created at all.
struct RigOptions {
  float velocity = 10.0f;
  float strafe = 20.0f;
  float increase = 1.0f;
  float interval = 2.0f;
  float cap = 30.0f;
  float totalHealth = 100.0f;
  int scoreFactor = 10;
  // When false, the fixture's gameplay pointer stays null after a first Build, so helpers that
  // write through it cannot be used. The race tests switch it off because they create a
  // multiplayer controller instead.
  bool gameplayController = true;
  bool multiplayer = false;
  bool gravity = false;
};

class PlayerRig : public sky::test::EngineTest {
 protected:
  // The hub, the controls and the scene controller exist before the player wakes. A test may call
  // this repeatedly: each call makes new objects and points the fixture at them but does not
  // remove the old ones, so the score tests deactivate the previous player first.
  void Build(const RigOptions& o = {}) {
    hub = GameController::Instance();
    controls = sky::GameObject::Create("Controls")->AddComponent<ControlsManager>();
    if (o.gameplayController) gameplay = sky::GameObject::Create("Gameplay")->AddComponent<GameplayController>();

    player = sky::GameObject::Create("Player");
    player->SetActive(false);  // fields are set before the components wake, as a scene file would
    player->set_tag("Player");
    body = player->AddComponent<sky::Rigidbody>();
    body->set_useGravity(o.gravity);
    player->AddComponent<sky::CapsuleCollider>();
    sky::GameObject* model = sky::GameObject::Create("Model", player->transform());
    anim = model->AddComponent<sky::Animator>();
    anim->set_runtimeAnimatorController(sky::AnimatorController::FromJsonText(kAvatarController, "Avatar", nullptr));
    cameraTarget = sky::GameObject::Create("CameraTarget", player->transform());

    movement = player->AddComponent<PlayerMovement>();
    movement->Velocity = o.velocity;
    movement->StrafeSpeed = o.strafe;
    movement->IncreaseFactor = o.increase;
    movement->SpeedTimer = o.interval;
    movement->MaxVelocityCap = o.cap;
    movement->isMultiplayer = o.multiplayer;
    movement->RB = body;
    health = player->AddComponent<HealthScript>();
    health->totalHealth = o.totalHealth;
    interactions = player->AddComponent<PlayerInteractions>();
    score = player->AddComponent<ScoreManager>();
    score->scoreIncrementFactor = o.scoreFactor;
    // Wakes the components together with their final field values. Settings that matter at wake-up
    // must be assigned above this line.
    player->SetActive(true);
    // Runs one frame, so a test starts with components that have already been through it.
    Step();
  }

  // Only changes the device state. Game code gets to react in the next Step, so callers step after
  // steering.
  void Steer(sky::Vector2 v) { devices.Set(devices.gamepad().leftStick(), v); }
  // The game has started and the player nudges the stick once.
  void StartRun() {
    // Set before the nudge, so the frame that sees the stick move already belongs to a started
    // game.
    hub->isGameStarted = true;
    Steer({0.0f, 0.5f});
    Step();
    // Centres the stick without stepping, so the release reaches the game in the caller's next
    // frame.
    Steer({0.0f, 0.0f});
    // A fatal assertion inside a helper leaves only the helper. The calling test carries on after
    // this failure.
    ASSERT_TRUE(movement->HasPlayerStartedMoving());
  }
  // Converts seconds to frames at 60 a second. Adding 0.5 before the cast rounds to the nearest
  // frame instead of down: 1.2 seconds gives 72 frames, and 0.15 gives 9.
  void StepSeconds(double seconds) { Step(static_cast<int>(seconds * 60.0 + 0.5)); }

  // A live achievements manager with the given definitions.
  AchievementsManager* StartAchievements(std::initializer_list<std::shared_ptr<Achievements>> definitions) {
    sky::GameObject* go = sky::GameObject::Create("Achievements");
    // Kept inactive until the definitions are assigned, so the manager finds them when it wakes.
    go->SetActive(false);
    auto* manager = go->AddComponent<AchievementsManager>();
    manager->isDebug = true;
    manager->defaultAchievements.assign(definitions.begin(), definitions.end());
    go->SetActive(true);
    Step();
    return manager;
  }
  // Builds an incremental achievement. Score achievements pass their type explicitly with
  // GameplayType::None, as the distance test does.
  static std::shared_ptr<Achievements> Counting(std::string id, GameplayType gameplayType, float target,
                                                AchievementType type = AchievementType::Gameplay) {
    auto a = std::make_shared<Achievements>();
    // The id is also the key under which tests find the achievement in the manager's
    // activeAchievements.
    a->achievementID = std::move(id);
    a->achievementsType = type;
    a->gameplayType = gameplayType;
    a->isIncremental = true;
    a->scoreToAchieve = target;
    return a;
  }

  // A member of the rig, so it is constructed after the EngineTest base and is ready before Build
  // runs.
  sky::InputTestDevices devices;
  // These raw pointers only refer to scene objects. They are null until Build and follow the
  // newest set when it is called again.
  GameController* hub = nullptr;
  ControlsManager* controls = nullptr;
  GameplayController* gameplay = nullptr;
  sky::GameObject* player = nullptr;
  sky::GameObject* cameraTarget = nullptr;
  sky::Rigidbody* body = nullptr;
  sky::Animator* anim = nullptr;
  PlayerMovement* movement = nullptr;
  HealthScript* health = nullptr;
  PlayerInteractions* interactions = nullptr;
  ScoreManager* score = nullptr;
};

}  // namespace skyvane::test
