// Two games in one process, as a server checking a replay would run them: the same seeded run played in two
// engines stepped in turns matches the run played alone, frame for frame, and each has its own hub, services
// and events.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/obstacles/HoverWall.h"
#include "game/player/ControlsManager.h"
#include "game/player/HealthScript.h"
#include "game/player/PlayerInteractions.h"
#include "game/player/PlayerMovement.h"
#include "game/run/ScoreManager.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "tests/support/EngineFixture.h"

namespace skyvane {
namespace {

constexpr float kLanes[3] = {-0.85f, 0.0f, 0.85f};

// Each time the player nears the next mark, a wall goes up in a lane drawn from the engine's random: runs
// that share a seed meet the same walls only if nothing else draws from their random.
class RowSpawner : public sky::Behaviour {
 public:
  sky::Ref<sky::Transform> player;
  float nextZ = 12.0f;
  void Update() override {
    sky::Transform* p = player.Get();
    if (!p || p->position().z + 8.0f < nextZ) return;
    const float x = kLanes[sky::Random::Range(0, 3)];
    sky::GameObject* wall = sky::GameObject::Create("HoverWall");
    wall->SetActive(false);
    wall->set_tag("Obstacles");
    wall->transform()->set_position({x, 1.0f, nextZ});
    auto* box = wall->AddComponent<sky::BoxCollider>();
    box->set_isTrigger(true);
    box->set_size({0.9f, 2.6f, 0.6f});
    wall->AddComponent<HoverWall>()->damageValue = 10.0f;
    wall->SetActive(true);
    nextZ += 8.0f;
  }
};

struct Frame {
  float x, z, health;
  bool operator==(const Frame&) const = default;
};

// One game: a corridor, the hub, the real avatar flying down the middle lane, and the spawner.
struct Game {
  sky::test::TempDir content;
  std::unique_ptr<sky::Engine> engine;
  GameController* hub = nullptr;
  sky::GameObject* player = nullptr;
  int gameOvers = 0;

  explicit Game(uint32_t seed) {
    sky::EngineOptions options;
    options.seed = seed;
    options.contentRoots = {content.path().string()};
    engine = std::make_unique<sky::Engine>(options);
    hub = GameController::Instance();
    sky::GameObject::Create("Controls")->AddComponent<ControlsManager>();
    sky::GameObject* floor = sky::GameObject::Create("Floor");
    floor->transform()->set_position({0.0f, -0.25f, 100.0f});
    floor->AddComponent<sky::BoxCollider>()->set_size({4.0f, 0.5f, 220.0f});

    player = sky::GameObject::Create("Player");
    player->SetActive(false);
    player->set_tag("Player");
    player->transform()->set_position({0.0f, 1.0f, 0.0f});
    auto* body = player->AddComponent<sky::Rigidbody>();
    body->set_useGravity(false);
    player->AddComponent<sky::CapsuleCollider>()->set_radius(0.25f);
    auto* movement = player->AddComponent<PlayerMovement>();
    movement->Velocity = 12.0f;
    movement->MaxVelocityCap = 12.0f;
    movement->RB = body;
    player->AddComponent<HealthScript>()->totalHealth = 100.0f;
    player->AddComponent<PlayerInteractions>();
    player->AddComponent<ScoreManager>();
    player->SetActive(true);
    sky::GameObject::Create("Spawner")->AddComponent<RowSpawner>()->player = player->transform();
    EventManager::OnGameOver.Add([this] { ++gameOvers; });
    engine->Step(1.0 / 60);
    hub->isGameStarted = true;
    movement->firstTouch = false;  // under way, as after the first steer
  }

  Frame Step() {
    engine->Step(1.0 / 60);
    const sky::Vector3 p = player->transform()->position();
    return {p.x, p.z, player->GetComponent<HealthScript>()->currentHealth};
  }
};

TEST(TwoGames, TwoRunsSteppedInTurnsMatchTheSameRunPlayedAloneAndKeepTheirOwnHubs) {
  sky::LogCapture log;
  constexpr int kFrames = 600;
  std::vector<Frame> alone;
  {
    Game solo(99);
    for (int i = 0; i < kFrames; ++i) alone.push_back(solo.Step());
  }
  ASSERT_LT(alone.back().health, 100.0f) << "the run meets walls, so the trace depends on the draws";

  Game a(99);
  Game b(99);
  EXPECT_NE(a.hub, b.hub);
  int differentFrames = 0;
  for (int i = 0; i < kFrames; ++i) {
    const Frame fa = a.Step();
    const Frame fb = b.Step();
    if (!(fa == alone[i]) || !(fb == alone[i])) ++differentFrames;
  }
  EXPECT_EQ(differentFrames, 0);
  {
    sky::EngineScope scope(*a.engine);
    EXPECT_EQ(GameController::Current(), a.hub);
    EventManager::InvokeOnGameOver();
  }
  EXPECT_EQ(a.gameOvers, 1);
  EXPECT_EQ(b.gameOvers, 0) << "an engine's events reach only its own listeners";
  EXPECT_EQ(GameController::Current(), b.hub);
}

}  // namespace
}  // namespace skyvane
