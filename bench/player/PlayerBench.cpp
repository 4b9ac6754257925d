// The single-player avatar in steady flight, with the pieces a gameplay scene gives it: the hub, the controls
// manager read every frame through a held stick, the scene controller, the avatar's body, animator, movement,
// health, contacts and score (its routine updates the score label ten times a second), a follow camera, and
// pushes and power-up bars coming and going. Reported per frame: time, and heap allocations next to an idle
// engine's.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/core/GameController.h"
#include "game/player/CameraFollow.h"
#include "game/player/ControlsManager.h"
#include "game/player/HealthScript.h"
#include "game/player/PlayerInteractions.h"
#include "game/player/PlayerMovement.h"
#include "game/run/GameplayController.h"
#include "game/run/ScoreManager.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/camera/FollowCamera.h"
#include "platform/core/Core.h"
#include "platform/input/InputTestDevices.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/support/AllocationCounter.h"

namespace skyvane {
namespace {

constexpr double kDt = 1.0 / 60.0;

constexpr const char* kController = R"({
  "parameters": [{"name": "isMoving", "type": "Bool"}, {"name": "X", "type": "Float"}, {"name": "Y", "type": "Float"},
                 {"name": "isRolling", "type": "Bool"}, {"name": "Hit1", "type": "Trigger"},
                 {"name": "Hit2", "type": "Trigger"}],
  "layers": [{"name": "Base Layer", "defaultState": "Fly", "states": [{"name": "Fly"}]}]})";

struct Scene {
  std::unique_ptr<sky::Engine> engine;
  std::unique_ptr<sky::InputTestDevices> devices;
  PlayerMovement* movement = nullptr;
  GameplayController* gameplay = nullptr;
};

sky::Text* Label(const char* name) {
  return sky::GameObject::CreateWithTransform(name, sky::ComponentTypeOf<sky::RectTransform>())
      ->AddComponent<sky::Text>();
}

void BuildFlight(Scene& s) {
  s.devices = std::make_unique<sky::InputTestDevices>();
  GameController* hub = GameController::Instance();
  sky::GameObject::Create("Controls")->AddComponent<ControlsManager>();
  s.gameplay = sky::GameObject::Create("Gameplay")->AddComponent<GameplayController>();
  s.gameplay->SpeedPowerUpBarObject = sky::GameObject::Create("SpeedBar");

  sky::GameObject* player = sky::GameObject::Create("Player");
  player->SetActive(false);
  auto* body = player->AddComponent<sky::Rigidbody>();
  body->set_useGravity(false);
  player->AddComponent<sky::CapsuleCollider>();
  sky::GameObject* model = sky::GameObject::Create("Model", player->transform());
  model->AddComponent<sky::Animator>()->set_runtimeAnimatorController(
      sky::AnimatorController::FromJsonText(kController, "Avatar", nullptr));
  s.movement = player->AddComponent<PlayerMovement>();
  s.movement->Velocity = 20.0f;
  s.movement->StrafeSpeed = 20.0f;
  s.movement->IncreaseFactor = 0.01f;
  s.movement->SpeedTimer = 0.05f;
  s.movement->MaxVelocityCap = 1e9f;
  s.movement->RB = body;
  player->AddComponent<HealthScript>();
  player->AddComponent<PlayerInteractions>();
  auto* score = player->AddComponent<ScoreManager>();
  score->scoreText = Label("Score");
  player->SetActive(true);

  auto* camera = sky::GameObject::Create("Camera")->AddComponent<sky::FollowCamera>();
  camera->Follow = player->transform();
  auto* follower = sky::GameObject::Create("Follower")->AddComponent<CameraFollow>();
  follower->player = player->transform();

  s.engine->Step(kDt);
  hub->isGameStarted = true;
  s.devices->Set(s.devices->gamepad().leftStick(), sky::Vector2{0.3f, 0.2f});
}

// One frame of play; now and then a push or a bar, as obstacles and pickups would cause.
void PlayFrame(Scene& s, int64_t frame) {
  if (frame % 90 == 0) s.movement->AddForce(0.04f, PushDirection::Left);
  if (frame % 300 == 0) s.gameplay->UpdatePowerupBar(nullptr, 2.0f, PowerupType::SpeedIncrease);
  s.engine->Step(kDt);
}

void Warm(Scene& s) {
  for (int64_t i = 0; i < 600; ++i) PlayFrame(s, i);
}

void BM_SteadyFlight(benchmark::State& state) {
  sky::Log::SetConsole(false);
  Scene s;
  s.engine = std::make_unique<sky::Engine>();
  BuildFlight(s);
  Warm(s);
  int64_t frame = 600;
  const uint64_t before = sky::test::AllocationCount();
  for (auto _ : state) PlayFrame(s, frame++);
  state.counters["allocs_per_frame"] =
      static_cast<double>(sky::test::AllocationCount() - before) / static_cast<double>(state.iterations());
  state.counters["speed"] = s.movement->Velocity;
}
BENCHMARK(BM_SteadyFlight)->Unit(benchmark::kMicrosecond)->Iterations(6000);

void BM_IdleEngine(benchmark::State& state) {
  sky::Log::SetConsole(false);
  sky::Engine engine;
  for (int i = 0; i < 600; ++i) engine.Step(kDt);
  const uint64_t before = sky::test::AllocationCount();
  for (auto _ : state) engine.Step(kDt);
  state.counters["allocs_per_frame"] =
      static_cast<double>(sky::test::AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleEngine)->Unit(benchmark::kMicrosecond)->Iterations(6000);

}  // namespace
}  // namespace skyvane
