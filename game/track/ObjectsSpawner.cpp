/*
 * Runs one coroutine that takes passed objects back into the pool and lays a wave whenever the
 * player reaches the mark in playerZPosition. Start finds the pooler and launches the routine;
 * OnEnable relaunches it after the object was switched off. A wave runs through the obstacle, coin
 * and power-up steps, which draw a list index and give it to Place, where the pool is asked for an
 * instance by template name. The mark is a member, so a restarted routine carries on from it.
 */
#include "game/track/ObjectsSpawner.h"

#include <fmt/format.h>

#include "game/core/GameController.h"
#include "game/player/PlayerMovement.h"
#include "game/track/ObjectPooler.h"

namespace skyvane {

void ObjectsSpawner::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("totalObstacles", totalObstacles);
  v("totalCoins", totalCoins);
  v("totalPowerups", totalPowerups);
  v("player", player);
  v("zOffset", zOffset);
  v("powerupPorbability", powerupPorbability);
  v("playerMovement", playerMovement);
  v("returnBehindDistance", returnBehindDistance);
}

void ObjectsSpawner::Start() {
  objectPooler = sky::FindObjectOfType<ObjectPooler>();
  if (!objectPooler) objectPooler = ObjectPooler::Instance;
  if (!objectPooler) sky::Log::Error("ObjectsSpawner: there is no object pooler in the scene; nothing will spawn");
  // Until this is set, OnEnable leaves the routine alone, so it cannot start before the pooler has
  // been looked up.
  started_ = true;
  StartCoroutine(kSpawnRoutine, SpawnRoutine());
}

void ObjectsSpawner::OnEnable() {
  // Switching the object off ends the routine. The track does that during the tutorial, possibly after this
  // spawner's first frame has run, so switching it back on must pick the routine up again.
  if (started_ && !IsCoroutineRunning(kSpawnRoutine)) StartCoroutine(kSpawnRoutine, SpawnRoutine());
}

sky::Routine ObjectsSpawner::SpawnRoutine() {
  co_await sky::WaitUntil([this] { return static_cast<bool>(playerMovement); });
  for (;;) {
    const GameController* hub = GameController::Current();
    if (hub && hub->isGameOver) {
      co_await sky::WaitForSeconds(kPollSeconds);
      continue;
    }
    const sky::GameObject* runner = player.Get();
    ObjectPooler* pooler = objectPooler.Get();
    // Done on each pass, before the mark is tested, so objects left behind are free again by the
    // time the next wave needs them.
    if (runner && pooler && returnBehindDistance > 0.0f)
      pooler->ReturnInstancesBehind(runner->transform()->position().z - returnBehindDistance);
    if (!runner || runner->transform()->position().z < playerZPosition) {
      co_await sky::WaitForSeconds(kPollSeconds);
      continue;
    }
    co_await sky::WaitForSeconds(kWaveDelaySeconds);
    const PlayerMovement* movement = playerMovement.Get();
    // Looked up again because either object may have gone during the wait.
    runner = player.Get();
    if (movement && runner && movement->HasPlayerStartedMoving()) {
      const float playerZ = runner->transform()->position().z;
      SpawnWave(playerZ);
      // Measured from where the player is after the delay: at z 101 with a zOffset of 40, the wave
      // begins at 141 and so does the next mark. While the player has not started moving the mark
      // stays, and the loop tries again.
      playerZPosition = playerZ + zOffset;
    }
  }
}

void ObjectsSpawner::SpawnWave(float playerZ) {
  if (!SpawnObstacle(playerZ)) return;
  if (!SpawnCoins(playerZ)) return;
  SpawnPowerups(playerZ);
}

int32_t ObjectsSpawner::DrawIndex(const std::vector<sky::Ref<sky::GameObject>>& templates, const char* listName) {
  if (templates.empty()) {
    sky::Log::Error(fmt::format("ObjectsSpawner: {} is empty; the wave ends here", listName));
    return -1;
  }
  return sky::Random::Range(0, static_cast<int>(templates.size()));
}

bool ObjectsSpawner::Place(const std::vector<sky::Ref<sky::GameObject>>& templates, const char* listName, float x,
                           float z, int32_t index) {
  const sky::GameObject* templateObject = templates[static_cast<size_t>(index)].Get();
  if (!templateObject) {
    sky::Log::Error(fmt::format("ObjectsSpawner: entry {} of {} has no template", index, listName));
    return false;
  }
  const sky::Transform* t = templateObject->transform();
  spawnPosition = sky::Vector3(x, t->position().y, z);
  if (ObjectPooler* pooler = objectPooler.Get())
    pooler->InstantiateObject(templateObject->name(), spawnPosition, t->rotation());
  return true;
}

bool ObjectsSpawner::SpawnObstacle(float playerZ) {
  const int count = sky::Random::Range(1, 4);
  for (int k = 0; k < count; ++k) {
    const int32_t index = DrawIndex(totalObstacles, "totalObstacles");
    if (index < 0) return false;
    // With playerZ 100, zOffset 40 and a count of 3, these stand at z 140, 149 and 158. Place's
    // result is ignored, so an entry without a template leaves a gap but does not end the wave.
    Place(totalObstacles, "totalObstacles", 0.0f, playerZ + zOffset + kObstacleSpacing * static_cast<float>(k),
          index);
  }
  return true;
}

bool ObjectsSpawner::SpawnCoins(float playerZ) {
  const int32_t index = DrawIndex(totalCoins, "totalCoins");
  if (index < 0) return false;
  Place(totalCoins, "totalCoins", 0.0f, playerZ + zOffset, index);
  return true;
}

bool ObjectsSpawner::SpawnPowerups(float playerZ) {
  const int32_t index = DrawIndex(totalPowerups, "totalPowerups");
  if (index < 0) return false;
  const int roll = sky::Random::Range(1, 101);
  // The roll is 1 to 100, so a setting of 30 passes on 1 to 30, and 0 never passes.
  if (powerupPorbability < roll) return true;
  const int lane = sky::Random::Range(-1, 2);
  Place(totalPowerups, "totalPowerups", kLaneWidth * static_cast<float>(lane), playerZ + zOffset - kPowerupLead, index);
  return true;
}

}  // namespace skyvane
