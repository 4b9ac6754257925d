// A short closed corridor for the pilot: floor, ceiling and side walls, the hub and a controls manager, and
// the real single-player avatar (body, movement, health, contacts, score, animator), with rows of real
// obstacles, coins and pickups placed along it. The pilot is the engine's own system, as in the runner.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/bot/AutoPilot.h"
#include "game/core/GameController.h"
#include "game/obstacles/HoverWall.h"
#include "game/player/ControlsManager.h"
#include "game/player/HealthScript.h"
#include "game/player/PlayerInteractions.h"
#include "game/player/PlayerMovement.h"
#include "game/run/ScoreManager.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/input/InputTestDevices.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "tests/support/EngineFixture.h"

namespace skyvane::test {

inline constexpr float kLanes[3] = {-0.85f, 0.0f, 0.85f};
inline constexpr float kCorridorHalfWidth = 1.5f;
inline constexpr float kCeiling = 2.6f;
inline constexpr float kStartHeight = 1.0f;

class BotTrack : public sky::test::EngineTest {
 protected:
  struct Options {
    float velocity = 10.0f;
    float strafe = 20.0f;
    bool gravity = false;
    float length = 120.0f;
  };

  void BuildCorridor(const Options& o) {
    hub = GameController::Instance();
    controls = sky::GameObject::Create("Controls")->AddComponent<ControlsManager>();
    const float mid = o.length * 0.5f - 5.0f;
    Solid("Floor", {0.0f, -0.25f, mid}, {4.0f, 0.5f, o.length});
    Solid("Ceiling", {0.0f, kCeiling + 0.25f, mid}, {4.0f, 0.5f, o.length});
    Solid("LeftWall", {-kCorridorHalfWidth - 0.25f, kCeiling * 0.5f, mid}, {0.5f, kCeiling + 1.0f, o.length});
    Solid("RightWall", {kCorridorHalfWidth + 0.25f, kCeiling * 0.5f, mid}, {0.5f, kCeiling + 1.0f, o.length});

    player = sky::GameObject::Create("Player");
    player->SetActive(false);  // configured before it wakes, as a scene file would
    player->set_tag("Player");
    player->transform()->set_position({0.0f, kStartHeight, 0.0f});
    body = player->AddComponent<sky::Rigidbody>();
    body->set_useGravity(o.gravity);
    auto* capsule = player->AddComponent<sky::CapsuleCollider>();
    capsule->set_radius(0.25f);
    capsule->set_height(0.6f);
    sky::GameObject* model = sky::GameObject::Create("Model", player->transform());
    model->AddComponent<sky::Animator>()->set_runtimeAnimatorController(sky::AnimatorController::FromJsonText(
        R"({"parameters": [{"name": "isMoving", "type": "Bool"}, {"name": "X", "type": "Float"},
            {"name": "Y", "type": "Float"}, {"name": "Hit1", "type": "Trigger"}, {"name": "Hit2", "type": "Trigger"},
            {"name": "LookBack", "type": "Trigger"}],
            "layers": [{"name": "Base Layer", "defaultState": "Fly", "states": [{"name": "Fly"}]}]})",
        "Avatar", nullptr));
    movement = player->AddComponent<PlayerMovement>();
    movement->Velocity = o.velocity;
    movement->MaxVelocityCap = o.velocity;
    movement->StrafeSpeed = o.strafe;
    movement->RB = body;
    health = player->AddComponent<HealthScript>();
    health->totalHealth = 100.0f;
    interactions = player->AddComponent<PlayerInteractions>();
    score = player->AddComponent<ScoreManager>();
    player->SetActive(true);
    Step();
  }

  sky::GameObject* Solid(const char* name, sky::Vector3 at, sky::Vector3 size) {
    sky::GameObject* go = sky::GameObject::Create(name);
    go->transform()->set_position(at);
    go->AddComponent<sky::BoxCollider>()->set_size(size);
    return go;
  }

  sky::GameObject* Trigger(const char* name, const char* tag, sky::Vector3 at, sky::Vector3 size) {
    sky::GameObject* go = sky::GameObject::Create(name);
    go->set_tag(tag);
    go->transform()->set_position(at);
    auto* box = go->AddComponent<sky::BoxCollider>();
    box->set_isTrigger(true);
    box->set_size(size);
    return go;
  }

  // A hover wall filling the box between two corners (x, y) at one z, 0.6 m deep.
  HoverWall* Wall(float z, sky::Vector2 from, sky::Vector2 to) {
    const sky::Vector3 at{0.5f * (from.x + to.x), 0.5f * (from.y + to.y), z};
    sky::GameObject* go = Trigger("HoverWall", "Obstacles", at, {std::fabs(to.x - from.x), std::fabs(to.y - from.y), 0.6f});
    go->SetActive(false);
    auto* wall = go->AddComponent<HoverWall>();
    wall->damageValue = 10.0f;
    wall->RandomizeOnStart = false;
    go->SetActive(true);
    walls.push_back(wall);
    return wall;
  }
  // Walls over every lane but `open`, floor to ceiling.
  void LaneRow(float z, int open) {
    for (int lane = 0; lane < 3; ++lane) {
      if (lane == open) continue;
      Wall(z, {kLanes[lane] - 0.45f, 0.0f}, {kLanes[lane] + 0.45f, kCeiling});
    }
  }

  sky::GameObject* Coin(sky::Vector3 at) { return Trigger("Coin", "Collectible", at, {0.3f, 0.3f, 0.3f}); }

  // The game has started (the avatar is dressed); the pilot takes it from here.
  bot::AutoPilot& StartWithPilot() {
    bot::AutoPilot& pilot = engine->GetOrAddSystem<bot::AutoPilot>();
    hub->isGameStarted = true;
    return pilot;
  }
  // The same start without a pilot: one nudge of the stick, then hands off.
  void StartWithoutPilot() {
    hub->isGameStarted = true;
    devices.Set(devices.gamepad().leftStick(), {0.0f, 0.01f});
    Step();
    devices.Set(devices.gamepad().leftStick(), {0.0f, 0.0f});
  }
  void Seconds(double s) { Step(static_cast<int>(s * 60.0 + 0.5)); }
  float Z() const { return player->transform()->position().z; }

  sky::InputTestDevices devices;
  GameController* hub = nullptr;
  ControlsManager* controls = nullptr;
  sky::GameObject* player = nullptr;
  sky::Rigidbody* body = nullptr;
  PlayerMovement* movement = nullptr;
  HealthScript* health = nullptr;
  PlayerInteractions* interactions = nullptr;
  ScoreManager* score = nullptr;
  std::vector<HoverWall*> walls;
};

}  // namespace skyvane::test
