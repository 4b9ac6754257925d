// Fills the single-player track by distance: each time the player passes a mark, one wave goes down
// `zOffset` ahead of the player (one to three obstacles 9 m apart, a coin group, and by chance a power-up
// pickup), and the next mark is set where that wave begins. Everything comes from the object pool.
//
// The pool never takes back an instance that is still active, so whatever the pool handed out (the waves, and
// the bullets, effects and debris that come with them) goes back once the player has left it
// `returnBehindDistance` behind, unless something returned it earlier. Without that, every object the player
// flew past, and every bullet that missed its barrier, would stay in use and the pool would grow all run.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Core.h"

namespace skyvane {

class ObjectPooler;
class PlayerMovement;

class ObjectsSpawner : public sky::Behaviour {
 public:
  static constexpr float kObstacleSpacing = 9.0f;
  static constexpr float kPowerupLead = 5.0f;
  static constexpr float kLaneWidth = 0.7f;
  static constexpr float kPollSeconds = 0.1f;
  static constexpr float kWaveDelaySeconds = 0.2f;

  // ---- configured ----
  // Templates whose names are pool keys; a template's height and rotation are its instances'.
  std::vector<sky::Ref<sky::GameObject>> totalObstacles;
  std::vector<sky::Ref<sky::GameObject>> totalCoins;
  std::vector<sky::Ref<sky::GameObject>> totalPowerups;
  sky::Ref<sky::GameObject> player;
  // How far ahead of the player a wave goes; also the spacing of the marks.
  float zOffset = 0.0f;
  // Percent chance (0 to 100) that a wave carries a power-up.
  int32_t powerupPorbability = 0;
  // The routine waits until this is set.
  sky::Ref<PlayerMovement> playerMovement;
  // How far behind the player pooled objects go back to the pool; 0 or less keeps everything out.
  float returnBehindDistance = 30.0f;

  // ---- run-time ----
  // Where the last object went.
  sky::Vector3 spawnPosition;
  sky::Ref<ObjectPooler> objectPooler;
  // The current mark.
  float playerZPosition = 0.0f;

  void Start() override;
  void OnEnable() override;
  // The mark for the next wave is a place on the corridor.
  void OnWorldShift(sky::Vector3 delta) override { playerZPosition += delta.z; }
  void Fields(sky::FieldVisitor& v) override;

  static constexpr const char* kSpawnRoutine = "SpawnRoutine";

 private:
  sky::Routine SpawnRoutine();
  // One wave, at `playerZ`; stops at the first step whose template list is empty.
  void SpawnWave(float playerZ);
  bool SpawnObstacle(float playerZ);
  bool SpawnCoins(float playerZ);
  bool SpawnPowerups(float playerZ);
  bool Place(const std::vector<sky::Ref<sky::GameObject>>& templates, const char* listName, float x, float z,
             int32_t index);
  // A uniform index over `templates`, or -1 (logged) when the list is empty.
  int32_t DrawIndex(const std::vector<sky::Ref<sky::GameObject>>& templates, const char* listName);

  bool started_ = false;
};

}  // namespace skyvane
