// The base of every obstacle on the track. It fixes how the rest of the game talks to an obstacle (it is hit,
// avoided, plays its hit sound, is destroyed) and the settings every obstacle has (damage, destroy on
// contact, debris and hit-effect templates, random lanes). Members decide what a hit does to the player and
// to themselves, using the helpers below so that every member follows the same shapes.
//
// Obstacles are pooled: a member restarts its state each time it is activated and never allocates doing so.
#pragma once

#include <vector>

#include "game/achievements/AchievementConfig.h"
#include "game/core/AudioType.h"
#include "game/core/GameModes.h"
#include "game/obstacles/IObstacleSetup.h"
#include "game/obstacles/ObstaclesType.h"
#include "game/player/IObstacleContact.h"
#include "game/player/PushDirection.h"
#include "platform/core/Core.h"

namespace skyvane {

class HealthScript;
class PlayerMovement;

class BaseObstacle : public sky::Behaviour, public IObstacleSetup, public IObstacleContact {
 public:
  // Debris or explosion left where the obstacle is destroyed; fetched from the pool by its name.
  sky::Ref<sky::GameObject> obstacleDestroyObjectTemplate;
  // Effects shown at the player when the obstacle touches it and stays; fetched from the pool by name.
  std::vector<sky::Ref<sky::GameObject>> playerCollisionEffects;
  float damageValue = 0.0f;
  // Move to a random lane when activated.
  bool RandomizeOnStart = false;
  bool destroyOnCollision = false;
  // The lane x positions to choose from.
  std::vector<float> obstaclePositions{0.0f, -0.85f, 0.85f};

  // ---- overridable, in slot order ----
  virtual void UpdateMovement() {}
  void PlayHitSound() override;
  virtual void InitializeObstacle() {}
  virtual void SpawnBullet() {}
  // The hit reaction: what touching the player does to the player and to the obstacle.
  void OnPlayerInteraction(sky::GameObject* player) override {}
  // Removes the obstacle from the track (the Quantum Pulse calls it too).
  virtual void DestroyObstacle() {}
  void ObstacleSetup(sky::GameObject* player, bool isInvincible) override {}
  void ObstacleAvoided(sky::GameObject* player) override {}

  // ---- fixed ----
  // Outside the race, moves to a lane drawn from obstaclePositions (world x only).
  void RandomizePosition();
  // Shows one hit effect from the pool at effectPoint's position. With two or more effects the last one is
  // never drawn.
  void PlayEffect(sky::Transform* effectPoint);

  void Fields(sky::FieldVisitor& v) override;

  // How long a contact shoves the player sideways or up.
  static constexpr float kContactPushSeconds = 0.02f;

  // The game mode of the hub; Endless when there is no hub (a scene played on its own).
  static GameModes CurrentMode();
  // Plays a sound through the sound controller, when there is one.
  static void PlaySound(AudioType type);
  // Fetches a pooled instance of the template's name; nullptr (logged by the pool) when it cannot.
  static sky::GameObject* FetchFromPool(const sky::GameObject* objectTemplate, sky::Vector3 position,
                                        sky::Quaternion rotation);

 protected:
  BaseObstacle() = default;

  // After the member's effect on the player: destroy itself when destroyOnCollision is set, otherwise show a
  // hit effect at the player.
  void FinishHit(sky::GameObject* player);
  // `TakeDamage(damageValue)` in single play only. With `unlessInvincible` the damage is skipped outright
  // for an invincible player.
  void DamagePlayer(sky::GameObject* player, bool unlessInvincible = false);
  // A short push of the player; a push is skipped for an invincible player unless `evenIfInvincible`.
  void PushPlayer(sky::GameObject* player, float duration, PushDirection dir, bool evenIfInvincible = false);
  // A push in a direction drawn from `directions` (nothing when it is empty).
  void PushPlayerRandomly(sky::GameObject* player, const std::vector<PushDirection>& directions,
                          float duration = kContactPushSeconds, bool evenIfInvincible = false);
  // The standard destruction: pooled debris at the obstacle, then the obstacle goes back to the pool.
  void DestroyWithPooledDebris();
  // The destruction of members whose debris is a fresh copy: made under the obstacle, then left at the scene
  // root where the obstacle stood.
  void DestroyWithCopiedDebris();
  // Tells the achievements manager that this kind of obstacle was passed.
  void SendAvoidReport(ObstaclesType type);
  // Index of the hit effect to show: the last of two or more is never drawn (kept as the game has always
  // played). -1 when there are none.
  int DrawEffectIndex() const;

 private:
  // The avoid report, kept so that each pass allocates nothing.
  AchievementConfig avoidReport_;
};

// The Left, Right push list the pushers build on their first frame. Pushers reserve its room when they are
// made (at pool pre-warm), so filling it on a first activation does not allocate.
void FillSidePushes(std::vector<PushDirection>& directions);

}  // namespace skyvane
