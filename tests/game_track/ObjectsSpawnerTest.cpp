// The wave spawner: waves by distance mark once the player has moved, their layout ahead of the player, the
// power-up chance, game over, and picking up again after the tutorial switched the spawner off.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/core/GameController.h"
#include "game/player/PlayerMovement.h"
#include "game/track/ObjectPooler.h"
#include "game/track/ObjectsSpawner.h"
#include "tests/support/EngineFixture.h"

namespace skyvane {
namespace {

// Runs the wave spawner in a small scene written as JSON and checks where and when it places
// pooled objects. StartSpawner has to come first in each test, since it builds the scene and fills
// the pointers the other helpers use. A test then moves the player by setting its position, and
// NextWave steps the engine until the spawner has activated something. TakeOut turns the active
// objects into plain Placed records and deactivates them, so the next wave starts from an empty
// track.
struct Placed {
  std::string name;
  sky::Vector3 position;
  sky::Quaternion rotation;
};

class ObjectsSpawnerTest : public sky::test::EngineTest {
 protected:
  // The two arguments fill the scene's placeholders in the order zOffset, then probability.
  // Calling this again needs the earlier "Run" scene unloaded first, or the lookups by type and
  // name below could find the old objects.
  void StartSpawner(int probability, float zOffset = 30.0f) {
    hub = GameController::Instance();
    // Templates: their heights and rotations are what the spawner copies.
    for (auto [name, y, yaw] : {std::tuple{"Laser", 1.5f, 180.0f}, {"Fan", 0.5f, 0.0f}, {"Coins", 1.0f, 0.0f},
                                {"Shield", 2.0f, 90.0f}})
      WriteContent(fmt::format("prefabs/{}.json", name),
                   fmt::format(R"({{"name": "{}", "position": [0, {}, 0], "rotation": [0, {}, 0]}})", name, y, yaw));
    // Braces are doubled because the text goes through fmt::format. Both spawner references use
    // the id "player": one resolves to the object, the other to its PlayerMovement component.
    WriteContent("scenes/Run.json", fmt::format(R"({{"objects": [
        {{"name": "Pooler", "components": [{{"type": "ObjectPooler", "poolData": [
          {{"pooltype": "Obstacles", "poolObject": [{{"_object": {{"prefab": "Laser"}}, "initialCount": 3}},
                                                    {{"_object": {{"prefab": "Fan"}}, "initialCount": 3}}]}},
          {{"pooltype": "Pickups", "poolObject": [{{"_object": {{"prefab": "Coins"}}, "initialCount": 2}},
                                                  {{"_object": {{"prefab": "Shield"}}, "initialCount": 2}}]}}]}}]}},
        {{"id": "player", "name": "Player", "components": [{{"type": "PlayerMovement"}}]}},
        {{"name": "Spawner", "components": [{{"type": "ObjectsSpawner",
          "totalObstacles": [{{"prefab": "Laser"}}, {{"prefab": "Fan"}}], "totalCoins": [{{"prefab": "Coins"}}],
          "totalPowerups": [{{"prefab": "Shield"}}], "player": {{"ref": "player"}}, "zOffset": {},
          "powerupPorbability": {}, "playerMovement": {{"ref": "player", "component": "PlayerMovement"}}}}]}}]}})",
                                                zOffset, probability));
    // The load is asynchronous, so the two steps after it must run before anything is looked up.
    sky::SceneManager::LoadSceneAsync("Run", sky::LoadSceneMode::Additive);
    Step(2);
    pool = ObjectPooler::Instance.Get();
    spawner = sky::FindObjectOfType<ObjectsSpawner>();
    player = sky::GameObject::Find("Player");
    ASSERT_NE(pool, nullptr);
    ASSERT_NE(spawner, nullptr);
    ASSERT_NE(player, nullptr);
    movement = player->GetComponent<PlayerMovement>();
  }

  void PlayerAt(float z) { player->transform()->set_position({0, 1, z}); }

  // Everything the pool has out, returned to the pool afterwards.
  std::vector<Placed> TakeOut() {
    // Results are grouped by name, lasers first, and not sorted by distance; callers that care
    // about z must sort.
    std::vector<Placed> out;
    for (const char* name : {"Laser", "Fan", "Coins", "Shield"}) {
      for (const auto& r : pool->FindPool(name)->poolObject) {
        sky::GameObject* go = r._object.Get();
        if (!go->activeSelf()) continue;
        out.push_back({name, go->transform()->position(), go->transform()->rotation()});
        // Deactivating is what hands an object back, and it also keeps it from being counted again
        // in the next wave.
        go->SetActive(false);
      }
    }
    return out;
  }

  // Steps until something is out (at most `seconds`), then takes the wave out.
  std::vector<Placed> NextWave(double seconds = 0.5) {
    // Sixty steps make one second, so the default 0.5 allows 30 steps. The wave is taken on the
    // first step that shows an object, so a wave has to appear whole within a single step.
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      Step();
      for (const char* name : {"Laser", "Fan", "Coins", "Shield"})
        for (const auto& r : pool->FindPool(name)->poolObject)
          if (r._object->activeSelf()) return TakeOut();
    }
    return {};
  }

  // Plain pointers into the loaded scene, apart from the hub; they go stale once "Run" is
  // unloaded, until StartSpawner sets them again.
  GameController* hub = nullptr;
  ObjectPooler* pool = nullptr;
  ObjectsSpawner* spawner = nullptr;
  sky::GameObject* player = nullptr;
  PlayerMovement* movement = nullptr;
};

TEST_F(ObjectsSpawnerTest, NothingSpawnsBeforeTheFirstMoveHoweverFarThePlayerIs) {
  // firstTouch is left as loaded here, while the other tests clear it to let waves start.
  StartSpawner(100);
  PlayerAt(0);
  Step(600);
  PlayerAt(500);
  Step(600);
  EXPECT_TRUE(NextWave(1.0).empty());
  EXPECT_EQ(spawner->playerZPosition, 0.0f) << "the mark waits at 0";
}

TEST_F(ObjectsSpawnerTest, WavesGoAheadOfThePlayerInRowsNineMetresApartWithCoinsAndPowerUpsBefore) {
  struct Case {
    int probability;
    bool powerups;
  } cases[] = {{100, true}, {0, false}};
  // Chances of 100 and 0 take the luck out of the power-up, so its count can be checked exactly.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.probability);
    StartSpawner(c.probability);
    movement->firstTouch = false;
    std::set<int> rowLengths;
    float z = 0.0f;
    // With the player at 0, the wave starts at 30 and its rows can lie at 30, 39 and 48, with the
    // power-up at 25. Thirty waves give every row length a chance to turn up for the check after
    // the loop.
    for (int wave = 0; wave < 30; ++wave) {
      PlayerAt(z);
      std::vector<Placed> placed = NextWave();
      ASSERT_FALSE(placed.empty()) << "wave " << wave;
      EXPECT_FLOAT_EQ(spawner->playerZPosition, z + 30) << "the next mark is where this wave begins";
      std::vector<float> rowZ;
      int coins = 0, powerups = 0;
      for (const Placed& p : placed) {
        if (p.name == "Coins") {
          ++coins;
          EXPECT_EQ(p.position, sky::Vector3(0, 1, z + 30));
        } else if (p.name == "Shield") {
          ++powerups;
          EXPECT_FLOAT_EQ(p.position.z, z + 25) << "5 m before the row";
          EXPECT_TRUE(p.position.x == -0.7f || p.position.x == 0.0f || p.position.x == 0.7f) << p.position.x;
          EXPECT_FLOAT_EQ(p.position.y, 2);
          EXPECT_LT(sky::Quaternion::Angle(p.rotation, sky::Quaternion::Euler(0, 90, 0)), 0.01f);
        } else {
          rowZ.push_back(p.position.z);
          EXPECT_EQ(p.position.x, 0.0f) << "lanes are the obstacle's own business";
          EXPECT_FLOAT_EQ(p.position.y, p.name == "Laser" ? 1.5f : 0.5f);
          EXPECT_LT(sky::Quaternion::Angle(p.rotation, sky::Quaternion::Euler(0, p.name == "Laser" ? 180 : 0, 0)),
                    0.01f);
        }
      }
      EXPECT_EQ(coins, 1);
      EXPECT_EQ(powerups, c.powerups ? 1 : 0);
      // Needed because TakeOut lists all lasers before all fans, whatever their z.
      std::sort(rowZ.begin(), rowZ.end());
      ASSERT_GE(rowZ.size(), 1u);
      ASSERT_LE(rowZ.size(), 3u);
      for (size_t k = 0; k < rowZ.size(); ++k) EXPECT_FLOAT_EQ(rowZ[k], z + 30 + 9.0f * k);
      rowLengths.insert(static_cast<int>(rowZ.size()));

      // Short of the mark, nothing more comes.
      PlayerAt(z + 29);
      // Thirty quiet steps span several of the spawner's 0.1 s waits, so a wave that came too
      // early would be caught.
      EXPECT_TRUE(NextWave(0.5).empty());
      z += 30;
    }
    EXPECT_EQ(rowLengths, (std::set<int>{1, 2, 3})) << "rows of one to three obstacles";
    // Removes this case's pool, player and spawner before the next case loads its own.
    sky::SceneManager::UnloadSceneAsync("Run");
    Step(2);
  }
}

TEST_F(ObjectsSpawnerTest, WhatThePlayerLeavesBehindGoesBackToThePoolSoThePoolStopsGrowing) {
  StartSpawner(100);
  movement->firstTouch = false;
  // Counts every object a pool holds, out or waiting, so a rise means the pool had to add one.
  auto sizes = [&] {
    std::vector<size_t> n;
    for (const char* name : {"Laser", "Fan", "Coins", "Shield"}) n.push_back(pool->FindPool(name)->poolObject.size());
    return n;
  };
  // Flying on at 30 m/s, with nothing collected or destroyed on the way.
  float z = 0.0f;
  auto fly = [&](double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      // Half a metre per step at 60 steps a second gives 30 m/s, so the 120 s flight covers 3600
      // m.
      z += 0.5f;
      PlayerAt(z);
      Step();
    }
  };
  fly(120);
  // Two minutes hold about a hundred waves: a pool that kept everything would hold some 200 obstacles. Only
  // what lies between 30 m behind and 48 m ahead is out, so the pools stay near their first size.
  const std::vector<size_t> n = sizes();
  EXPECT_LE(n[0] + n[1], 14u);
  // A wave has one coin object and waves are 30 m apart. With the player at a mark M, coins lie at
  // about M - 30, M and M + 30, so some three are out at once.
  EXPECT_LE(n[2], 4u);
  EXPECT_LE(n[3], 4u);
  int out = 0;
  for (const char* name : {"Laser", "Fan", "Coins", "Shield"}) {
    for (const auto& r : pool->FindPool(name)->poolObject) {
      if (!r._object->activeSelf()) continue;
      ++out;
      // Returned at the routine's next look, at most 0.3 s (9 m) after passing the 30 m line.
      EXPECT_GE(r._object->transform()->position().z, z - 30.0f - 9.0f) << name;
    }
  }
  // Without this, the distance check above would also pass on an empty track.
  EXPECT_GT(out, 0) << "what lies ahead stays out";
}

TEST_F(ObjectsSpawnerTest, AfterGameOverTheSpawnerOnlyWaits) {
  StartSpawner(100);
  movement->firstTouch = false;
  PlayerAt(0);
  // Proves that waves were coming before the game ended, so the silence afterwards is due to
  // isGameOver.
  ASSERT_FALSE(NextWave().empty());
  hub->isGameOver = true;
  // Far past the next mark at 30, so distance alone would have brought a wave.
  PlayerAt(1000);
  EXPECT_TRUE(NextWave(5.0).empty());
  EXPECT_TRUE(spawner->IsCoroutineRunning(ObjectsSpawner::kSpawnRoutine)) << "still waiting in 0.1 s steps";
}

TEST_F(ObjectsSpawnerTest, SwitchedOffAndOnAgainItCarriesOnFromItsMark) {
  StartSpawner(0);
  movement->firstTouch = false;
  PlayerAt(0);
  ASSERT_FALSE(NextWave().empty());
  spawner->gameObject()->SetActive(false);
  PlayerAt(100);
  // The mark is still 30 and the player is at 100, so a wave is due but must wait while the object
  // is inactive.
  EXPECT_TRUE(NextWave(1.0).empty());
  spawner->gameObject()->SetActive(true);
  std::vector<Placed> wave = NextWave();
  ASSERT_FALSE(wave.empty());
  // The new mark is the player's 100 plus the offset of 30. Counting on from the old mark would
  // have given 60, so the stretch flown while switched off is not filled in afterwards.
  EXPECT_FLOAT_EQ(spawner->playerZPosition, 130);
}

}  // namespace
}  // namespace skyvane
