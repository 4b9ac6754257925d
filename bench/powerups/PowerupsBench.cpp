// Steady single-player flight with the magnet, double coins, shield and speed boost all running (long
// durations, so none ends inside the measured loop), a stream of coins that the magnet pulls in, and an
// achievements manager counting coins, score and pickups. Reported per frame: time and heap allocations,
// next to the same flight without power-ups or coins.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/achievements/AchievementsManager.h"
#include "game/core/GameController.h"
#include "game/player/ControlsManager.h"
#include "game/player/HealthScript.h"
#include "game/player/PlayerInteractions.h"
#include "game/player/PlayerMovement.h"
#include "game/powerups/PowerupPickup.h"
#include "game/run/GameplayController.h"
#include "game/run/ScoreManager.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Core.h"
#include "platform/input/InputTestDevices.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/DataDirectory.h"
#include "platform/prefs/PlayerPrefs.h"
#include "tests/support/AllocationCounter.h"

namespace skyvane {
namespace {

// Each benchmark calls Run, which writes power-up JSON into a temporary content folder, points the
// engine at it, and has Build assemble the flight scene. PlayFrame then drives both the warm-up
// and the timed loop, feeding coins ahead of the player and stepping the engine by kDt. The files
// and content roots must be in place before Build, because it loads the power-ups by name. Flight
// carries the engine, input devices and scene pointers between these steps, and an empty coin list
// is what makes PlayFrame a plain engine step.
constexpr double kDt = 1.0 / 60.0;
constexpr int kCoins = 24;

constexpr const char* kController = R"({
  "parameters": [{"name": "isMoving", "type": "Bool"}, {"name": "X", "type": "Float"}, {"name": "Y", "type": "Float"},
                 {"name": "isRolling", "type": "Bool"}, {"name": "isJump", "type": "Trigger"},
                 {"name": "isSlidingRight", "type": "Trigger"}, {"name": "isSlidingLeft", "type": "Trigger"}],
  "layers": [{"name": "Base Layer", "defaultState": "Fly", "states": [{"name": "Fly"}]}]})";

// A temporary folder that lives as long as this object. Pass it by reference: a copy would name
// the same folder and delete it when the copy ends.
class ContentFolder {
 public:
  ContentFolder() {
    // The random suffix keeps the content and prefs folders of one run apart, as well as those of
    // runs going on side by side.
    path_ = std::filesystem::temp_directory_path() / fmt::format("skyvane-bench-powerups-{}", std::random_device()());
    std::filesystem::create_directories(path_);
  }
  ~ContentFolder() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, since an exception leaving a
    // destructor would end the program.
    std::filesystem::remove_all(path_, ec);
  }
  void Write(const std::string& relative, const std::string& text) const {
    std::filesystem::path file = path_ / relative;
    // An ofstream creates no directories, so nested names such as prefabs/Effects/Magnet.json need
    // their parents made first.
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the text is written out before
    // anything loads it.
    std::ofstream(file) << text;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes a pair of files: an effect prefab, and a power-up resource that refers to it by name.
// `effect` is pasted between the brackets of the components array, so it may hold several objects
// separated by commas, as Magnet's does. Doubled braces are fmt's escape for literal ones: Shield
// yields a prefab named "ShieldEffect".
void WriteKind(const ContentFolder& content, const std::string& name, PowerupType type, const std::string& effect) {
  content.Write("prefabs/Effects/" + name + ".json",
                fmt::format(R"({{"name": "{0}Effect", "components": [{1}]}})", name, effect));
  content.Write("resources/" + name + ".json",
                fmt::format(R"({{"type": "Powerup", "powerupType": {}, "powerupDuration": 100000,
                               "powerupEffect": {{"prefab": "Effects/{}"}}}})",
                            static_cast<int>(type), name));
}

// Builds an incremental achievement with a target of 1e12, set far out so that it goes on counting
// instead of completing during the run.
std::shared_ptr<Achievements> Counting(const char* id, GameplayType gameplay, AchievementType type) {
  auto a = std::make_shared<Achievements>();
  a->achievementID = id;
  a->achievementsType = type;
  a->gameplayType = gameplay;
  a->isIncremental = true;
  a->scoreToAchieve = 1e12f;
  return a;
}

// Members are destroyed in reverse order, so the input devices go before the engine. The raw
// pointers refer to scene objects that Flight does not delete.
struct Flight {
  std::unique_ptr<sky::Engine> engine;
  std::unique_ptr<sky::InputTestDevices> devices;
  sky::GameObject* player = nullptr;
  PlayerInteractions* interactions = nullptr;
  ScoreManager* score = nullptr;
  std::vector<sky::GameObject*> coins;
};

// Needs f.engine to exist already, as it steps it while building.
void Build(Flight& f, bool withPowerups) {
  f.devices = std::make_unique<sky::InputTestDevices>();
  GameController* hub = GameController::Instance();
  sky::GameObject::Create("Controls")->AddComponent<ControlsManager>();
  sky::GameObject::Create("Gameplay")->AddComponent<GameplayController>();
  sky::GameObject* achievementsObject = sky::GameObject::Create("Achievements");
  // Kept inactive until its fields are filled in, so the manager is activated with its achievement
  // list already set. The player below is built the same way.
  achievementsObject->SetActive(false);
  auto* achievements = achievementsObject->AddComponent<AchievementsManager>();
  achievements->isDebug = true;
  achievements->defaultAchievements = {Counting("coins", GameplayType::CoinPickup, AchievementType::Gameplay),
                                       Counting("score", GameplayType::None, AchievementType::Score),
                                       Counting("pickups", GameplayType::PowerupPickup, AchievementType::Gameplay)};
  achievementsObject->SetActive(true);

  f.player = sky::GameObject::Create("Player");
  f.player->SetActive(false);
  f.player->set_tag("Player");
  auto* body = f.player->AddComponent<sky::Rigidbody>();
  body->set_useGravity(false);
  f.player->AddComponent<sky::CapsuleCollider>();
  sky::GameObject* model = sky::GameObject::Create("Model", f.player->transform());
  model->AddComponent<sky::Animator>()->set_runtimeAnimatorController(
      sky::AnimatorController::FromJsonText(kController, "Avatar", nullptr));
  auto* movement = f.player->AddComponent<PlayerMovement>();
  movement->Velocity = 20.0f;
  movement->StrafeSpeed = 20.0f;
  // The cap equals the starting velocity, which leaves no room for the flight to speed up through
  // it.
  movement->MaxVelocityCap = 20.0f;
  movement->RB = body;
  f.player->AddComponent<HealthScript>();
  f.interactions = f.player->AddComponent<PlayerInteractions>();
  f.score = f.player->AddComponent<ScoreManager>();
  f.score->TwoXUI = sky::GameObject::Create("TwoX");
  f.player->SetActive(true);
  f.engine->Step(kDt);
  hub->isGameStarted = true;
  // The stick is tilted for a single step and then centred, so the measured flight runs without
  // stick input.
  f.devices->Set(f.devices->gamepad().leftStick(), sky::Vector2{0.0f, 0.3f});
  f.engine->Step(kDt);
  f.devices->Set(f.devices->gamepad().leftStick(), sky::Vector2{0.0f, 0.0f});

  if (!withPowerups) return;
  for (const char* kind : {"Magnet", "DoubleCoins", "Shield", "Speed"}) {
    sky::GameObject* pickup = sky::GameObject::Create("Pickup");
    pickup->set_tag("Powerup");
    // Placed far below the flight, so the pickup is delivered by the direct OnTriggerEnter call
    // and not by a physics contact. The step after each call lets one pickup be processed before
    // the next arrives.
    pickup->transform()->set_position({0.0f, -100.0f, 0.0f});
    pickup->AddComponent<sky::BoxCollider>()->set_isTrigger(true);
    pickup->AddComponent<PowerupPickup>()->powerup = sky::Resources::Load<Powerup>(kind);
    f.interactions->OnTriggerEnter(pickup->GetComponent<sky::Collider>());
    f.engine->Step(kDt);
  }
  for (int i = 0; i < kCoins; ++i) {
    sky::GameObject* coin = sky::GameObject::Create("Coin");
    coin->set_tag("Collectible");
    // Starting inactive marks the coin as free, so PlayFrame places it when its turn comes.
    coin->SetActive(false);
    coin->AddComponent<sky::BoxCollider>()->set_isTrigger(true);
    f.coins.push_back(coin);
  }
}

// One frame; collected coins come back ahead of the player, off its path but within the magnet's reach.
void PlayFrame(Flight& f, int64_t frame) {
  if (!f.coins.empty() && frame % 4 == 0) {
    // One slot comes up every 4 frames, so 24 coins take 96 frames to go round; frame 100 gives
    // slot 25, which is coin 1. A coin still active at its turn is left where it is.
    sky::GameObject* coin = f.coins[static_cast<size_t>(frame / 4) % f.coins.size()];
    if (!coin->activeSelf()) {
      // Scale and collider are restored before activation, so a reused coin starts out like a
      // fresh one.
      coin->transform()->set_localScale({1.0f, 1.0f, 1.0f});
      // At 20 units a second the player covers a third of a unit per frame, so 12 units ahead is
      // about 36 frames away. The sideways 2 is inside the magnet's radius of 3.
      coin->transform()->set_position(f.player->transform()->position() + sky::Vector3(2.0f, 0.0f, 12.0f));
      coin->GetComponent<sky::Collider>()->set_enabled(true);
      coin->SetActive(true);
    }
  }
  f.engine->Step(kDt);
}

void Run(benchmark::State& state, bool withPowerups) {
  sky::Log::SetConsole(false);
  ContentFolder content;
  ContentFolder prefs;
  sky::SetUserDataDirectory(prefs.path());
  // Closing after the directory switch keeps a store opened by an earlier run from staying in use.
  sky::PlayerPrefs::Close();
  WriteKind(content, "Magnet", PowerupType::Magnet,
            R"({"type": "CoinMagnet", "powerup": "Magnet"}, {"type": "SphereCollider", "isTrigger": true, "radius": 3})");
  WriteKind(content, "DoubleCoins", PowerupType::DoubleCoins, R"({"type": "DoubleCoins", "powerup": "DoubleCoins"})");
  WriteKind(content, "Shield", PowerupType::Shield, R"({"type": "Shield", "powerup": "Shield"})");
  WriteKind(content, "Speed", PowerupType::SpeedIncrease, R"({"type": "SpeedIncrease", "powerup": "Speed"})");
  sky::Content::SetRoots({content.path().string()});
  {
    // This scope destroys the scene and engine before the preferences are closed and both folders
    // are removed.
    Flight f;
    f.engine = std::make_unique<sky::Engine>();
    Build(f, withPowerups);
    int64_t frame = 0;
    // The warm-up takes every coin through its slot at least six times, keeping scene building and
    // first uses out of the figures. `frame` carries on into the timed loop, so the coin rotation
    // is unbroken.
    for (; frame < 600; ++frame) PlayFrame(f, frame);
    const float coinsBefore = f.score->coinScore;
    const uint64_t before = sky::test::AllocationCount();
    for (auto _ : state) PlayFrame(f, frame++);
    state.counters["allocs_per_frame"] =
        static_cast<double>(sky::test::AllocationCount() - before) / static_cast<double>(state.iterations());
    state.counters["coins_per_frame"] =
        static_cast<double>(f.score->coinScore - coinsBefore) / static_cast<double>(state.iterations());
    // Read this against the four pickups given in Build: a lower number means that an effect ended
    // early.
    state.counters["effects"] = static_cast<double>(f.interactions->currentPowerupList.size());
  }
  sky::PlayerPrefs::Close();
  sky::SetUserDataDirectory("");
}

void BM_FlightWithPowerups(benchmark::State& state) { Run(state, true); }
// A fixed count makes both benchmarks cover the same 6000 frames, 100 simulated seconds, so their
// per-frame figures can be compared directly.
BENCHMARK(BM_FlightWithPowerups)->Unit(benchmark::kMicrosecond)->Iterations(6000);

void BM_FlightWithout(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_FlightWithout)->Unit(benchmark::kMicrosecond)->Iterations(6000);

}  // namespace
}  // namespace skyvane
