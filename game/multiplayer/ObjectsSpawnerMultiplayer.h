// Fills the race track. Only the device that holds the spawner duty (the racer in the lead; see the race
// controller) draws: one obstacle, coin group or power-up at a time, `zOffset` ahead of its avatar, sent to
// every device as "SpawnObjectRPC"; every device, the sender too, then takes the object from its own pool.
// Records from the other device are checked before anything is made of them (a known kind, an index in its
// list, a place on the track near where the sender would put it) and dropped with a log line otherwise.
// Objects the local avatar has left behind go back to the pool, as in single play.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/multiplayer/RandomObjectProperties.h"
#include "platform/core/Core.h"
#include "platform/realtime/NetworkView.h"

namespace skyvane {

class GameplayControllerMultiplayer;
class ObjectPooler;
class PlayerMovement;

class ObjectsSpawnerMultiplayer : public sky::Behaviour, public sky::IRpcReceiver {
 public:
  // ---- configured ----
  // The same lists in the same order on both devices: records name their entries by index.
  std::vector<sky::Ref<sky::GameObject>> totalObstacles;
  std::vector<sky::Ref<sky::GameObject>> totalCoins;
  std::vector<sky::Ref<sky::GameObject>> totalPowerups;
  float zOffset = 30.0f;
  float spawnDelay = 1.0f;
  float coinSpawnDelay = 1.5f;
  float powerupSpawnDelay = 6.0f;
  sky::Ref<GameplayControllerMultiplayer> gameplayControllerMultiplayer;
  // How far behind the local avatar pooled objects go back to the pool.
  float returnBehindDistance = 30.0f;
  // How far from where its sender would have put it a record from the other device may place its object.
  float spawnTolerance = 15.0f;
  // The most records a second taken from the other device (its routines send about three).
  int32_t maxRecordsPerSecond = 12;

  // ---- run-time ----
  sky::Ref<sky::GameObject> player;
  sky::Ref<PlayerMovement> playerMovement;
  sky::Ref<sky::NetworkView> spawnerView;
  sky::Vector3 spawnPosition;
  sky::Ref<ObjectPooler> objectPooler;
  sky::RoutineHandle _spawn1, _spawn2, _spawn3;
  // Raised for each object made here, from this device's draw or the other's (for recorders and tests).
  sky::Event<const RandomObjectProperties&> Spawned;

  void InitializeSpawners();
  void SetPlayerMovement(PlayerMovement* _playerMovement, sky::GameObject* p);
  // The remote call: reads the record and makes its object. Returns whether it was taken.
  bool SpawnObjectRPC(const std::string& objectInfo);
  void SpawnObject(const RandomObjectProperties& props);
  // Off: the pooler and the spawner are deactivated, and the routines end with it.
  void TurnObject(bool active);

  int recordsDropped() const { return recordsDropped_; }

  void Start() override;
  bool OnRpc(std::string_view method, const sky::RpcArgs& args) override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  sky::Routine WaitForPlayer();
  sky::Routine ObstacleRoutine();
  sky::Routine CoinRoutine();
  sky::Routine PowerupRoutine();
  sky::Routine ReturnRoutine();
  bool Drawing() const;
  bool Leading() const;
  float AvatarZ() const;
  void Send(const RandomObjectProperties& props);
  // Draws one of the kind's templates and sends it for the corridor's middle, `zOffset` ahead, when this device
  // draws; false when it does not.
  bool SendInTheMiddle(ObjectType type);
  const std::vector<sky::Ref<sky::GameObject>>* ListOf(ObjectType type) const;
  // Whether a record from `sender` may be made here; `problem` says why not.
  bool Acceptable(const RandomObjectProperties& props, int32_t sender, std::string& problem);
  void Drop(int32_t sender, const std::string& problem);

  int recordsDropped_ = 0;
  int dropsLogged_ = 0;
  double rateWindowStart_ = 0;
  int recordsInWindow_ = 0;
};

}  // namespace skyvane
