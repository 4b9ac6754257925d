// The pilot flying the real avatar down a 2 km corridor with a row of obstacle walls every 12 m and a line
// of coins between them, with the recorder watching, against the same flight with the stick held still.
// Reported per frame: time and heap allocations. The pilot's share is the difference of the two.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/bot/AutoPilot.h"
#include "game/bot/RunRecorder.h"
#include "game/core/GameController.h"
#include "game/obstacles/HoverWall.h"
#include "game/player/ControlsManager.h"
#include "game/player/HealthScript.h"
#include "game/player/PlayerInteractions.h"
#include "game/player/PlayerMovement.h"
#include "game/run/ScoreManager.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Core.h"
#include "platform/input/InputTestDevices.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "tests/support/AllocationCounter.h"

namespace skyvane {
namespace {

// Builds a corridor scene in code and times engine steps of a flight through it, once steered by
// the autopilot with the recorder running and once with a fixed stick. Both benchmarks call Build,
// which creates engine, devices, obstacles and player and runs one step, and then Measure, which
// warms up, times the frames and reports allocations and final health. Scene, step length and
// frame count are the same for both, so their results can be subtracted.
constexpr double kDt = 1.0 / 60.0;
constexpr float kLength = 2000.0f;
constexpr float kRowSpacing = 12.0f;
constexpr float kLanes[3] = {-0.85f, 0.0f, 0.85f};

// Members are destroyed in reverse order, so the devices go before the engine. health only borrows
// the player's component and is null until Build has set it.
struct Track {
  std::unique_ptr<sky::Engine> engine;
  std::unique_ptr<sky::InputTestDevices> devices;
  HealthScript* health = nullptr;
};

sky::GameObject* Box(const char* name, const char* tag, sky::Vector3 at, sky::Vector3 size, bool trigger) {
  sky::GameObject* go = sky::GameObject::Create(name);
  if (tag) go->set_tag(tag);
  go->transform()->set_position(at);
  auto* box = go->AddComponent<sky::BoxCollider>();
  box->set_size(size);
  box->set_isTrigger(trigger);
  return go;
}

void Build(Track& t) {
  t.engine = std::make_unique<sky::Engine>();
  t.devices = std::make_unique<sky::InputTestDevices>();
  GameController* hub = GameController::Instance();
  sky::GameObject::Create("Controls")->AddComponent<ControlsManager>();
  const float mid = 0.5f * kLength;
  // The four boxes leave a tube from y 0 to 2.6 and x -1.5 to 1.5; the floor, for example, is
  // centred at -0.25 and 0.5 thick, so its top is at 0.
  Box("Floor", nullptr, {0.0f, -0.25f, mid}, {4.0f, 0.5f, kLength}, false);
  Box("Ceiling", nullptr, {0.0f, 2.85f, mid}, {4.0f, 0.5f, kLength}, false);
  Box("LeftWall", nullptr, {-1.75f, 1.3f, mid}, {0.5f, 3.6f, kLength}, false);
  Box("RightWall", nullptr, {1.75f, 1.3f, mid}, {0.5f, 3.6f, kLength}, false);
  int row = 0;
  for (float z = 20.0f; z < kLength - 20.0f; z += kRowSpacing, ++row) {
    // 7 % 3 is 1, so the open lane cycles 0, 1, 2 with the row. The walls in the other two reach
    // from floor to ceiling, which leaves no way over or under them.
    const int open = (row * 7) % 3;
    for (int lane = 0; lane < 3; ++lane) {
      if (lane == open) continue;
      sky::GameObject* wall = Box("HoverWall", "Obstacles", {kLanes[lane], 1.3f, z}, {0.9f, 2.6f, 0.6f}, true);
      wall->SetActive(false);
      wall->AddComponent<HoverWall>()->damageValue = 10.0f;
      wall->SetActive(true);
    }
    for (int i = 0; i < 4; ++i) {
      // Gives lanes 0, 2, 1 for rows 0, 1, 2, so in two rows of three the coins lie outside the
      // lane that was open. They end 7.5 past the row, short of the next one at 12.
      Box("Coin", "Collectible", {kLanes[(open + row) % 3], 1.0f, z + 3.0f + 1.5f * static_cast<float>(i)},
          {0.3f, 0.3f, 0.3f}, true);
    }
  }

  sky::GameObject* player = sky::GameObject::Create("Player");
  // Inactive while components are added and wired, so that speeds and RB are in place when the
  // player is activated below.
  player->SetActive(false);
  player->set_tag("Player");
  player->transform()->set_position({0.0f, 1.0f, 0.0f});
  auto* body = player->AddComponent<sky::Rigidbody>();
  body->set_useGravity(true);
  auto* capsule = player->AddComponent<sky::CapsuleCollider>();
  capsule->set_radius(0.2f);
  capsule->set_height(0.62f);
  capsule->set_direction(2);
  sky::GameObject* model = sky::GameObject::Create("Model", player->transform());
  model->AddComponent<sky::Animator>()->set_runtimeAnimatorController(sky::AnimatorController::FromJsonText(
      R"({"parameters": [{"name": "isMoving", "type": "Bool"}, {"name": "X", "type": "Float"},
          {"name": "Y", "type": "Float"}, {"name": "Hit1", "type": "Trigger"}, {"name": "Hit2", "type": "Trigger"},
          {"name": "LookBack", "type": "Trigger"}],
          "layers": [{"name": "Base Layer", "defaultState": "Fly", "states": [{"name": "Fly"}]}]})",
      "Avatar", nullptr));
  auto* movement = player->AddComponent<PlayerMovement>();
  movement->Velocity = 10.0f;
  movement->MaxVelocityCap = 10.0f;
  movement->StrafeSpeed = 38.0f;
  movement->RB = body;
  t.health = player->AddComponent<HealthScript>();
  player->AddComponent<PlayerInteractions>();
  player->AddComponent<ScoreManager>();
  player->SetActive(true);
  t.engine->Step(kDt);
  hub->isGameStarted = true;
}

template <class Fn>
void Measure(benchmark::State& state, Track& t, Fn&& frame) {
  // 300 frames are 5 s of flight, kept out of both the time and the allocation count so that
  // buffers can grow first.
  for (int i = 0; i < 300; ++i) frame();
  const uint64_t before = sky::test::AllocationCount();
  for (auto _ : state) frame();
  state.counters["allocs_per_frame"] =
      static_cast<double>(sky::test::AllocationCount() - before) / static_cast<double>(state.iterations());
  state.counters["health"] = t.health->currentHealth;
}

void BM_PilotedFlight(benchmark::State& state) {
  sky::Log::SetConsole(false);
  Track t;
  Build(t);
  t.engine->GetOrAddSystem<bot::AutoPilot>();
  t.engine->GetOrAddSystem<bot::RunRecorder>();
  Measure(state, t, [&] { t.engine->Step(kDt); });
}
// The fixed count keeps the flight inside the corridor: with the warm-up it is 9300 frames or 155
// s, which at 10 units per second covers 1550 of the 2000.
BENCHMARK(BM_PilotedFlight)->Unit(benchmark::kMicrosecond)->Iterations(9000);

void BM_StickHeldStill(benchmark::State& state) {
  sky::Log::SetConsole(false);
  Track t;
  Build(t);
  // Invincible, so the avatar flies the whole corridor through the walls as the piloted one flies past them.
  t.health->SetInvincibility(true);
  // Set once and then left alone, with no sideways part. The middle lane, where the player starts,
  // is walled in two rows of three.
  t.devices->Set(t.devices->gamepad().leftStick(), sky::Vector2{0.0f, 0.35f});
  Measure(state, t, [&] { t.engine->Step(kDt); });
}
BENCHMARK(BM_StickHeldStill)->Unit(benchmark::kMicrosecond)->Iterations(9000);

}  // namespace
}  // namespace skyvane
