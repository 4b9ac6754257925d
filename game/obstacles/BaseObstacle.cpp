/*
 * Supplies the shared steps from which obstacles build a hit: damage or push the player, then
 * either remove the obstacle or show an effect. Mode checks, sounds and avoid reports go through
 * the current GameController, while pooled debris and effects come from the ObjectPooler. When
 * either is missing, the step that needs it is skipped or falls back to a default.
 */
#include "game/obstacles/BaseObstacle.h"

#include <fmt/format.h>

#include "game/achievements/AchievementsManager.h"
#include "game/core/GameController.h"
#include "game/core/SoundController.h"
#include "game/player/HealthScript.h"
#include "game/player/PlayerMovement.h"
#include "game/track/ObjectPooler.h"

namespace skyvane {

// Clearing first keeps the list at two entries however often it is filled, and keeps the capacity
// the pushers reserved.
void FillSidePushes(std::vector<PushDirection>& directions) {
  directions.clear();
  directions.push_back(PushDirection::Left);
  directions.push_back(PushDirection::Right);
}

GameModes BaseObstacle::CurrentMode() {
  GameController* gc = GameController::Current();
  return gc ? gc->selectedGameMode : GameModes::Endless;
}

void BaseObstacle::PlaySound(AudioType type) {
  GameController* gc = GameController::Current();
  if (!gc) return;
  if (SoundController* sc = gc->_soundController.Get()) sc->PlayAudio(type);
}

// The template itself is never copied here; only its name is used, as the pool key, so the pool
// must know an object by that name.
sky::GameObject* BaseObstacle::FetchFromPool(const sky::GameObject* objectTemplate, sky::Vector3 position,
                                             sky::Quaternion rotation) {
  if (!objectTemplate) return nullptr;
  ObjectPooler* pool = ObjectPooler::Instance.Get();
  if (!pool) {
    sky::Log::Warning(fmt::format("No object pool in the scene: \"{}\" is not shown", objectTemplate->name()));
    return nullptr;
  }
  return pool->InstantiateObject(objectTemplate->name(), position, rotation);
}

void BaseObstacle::PlayHitSound() { PlaySound(AudioType::collisionSFX); }

// The upper bound of the integer draw is exclusive, so the three default lanes give index 0, 1 or
// 2, and x becomes 0, -0.85 or 0.85. Height and distance along the track stay as placed.
void BaseObstacle::RandomizePosition() {
  // In the race both devices place obstacles from the shared spawn data, so a local draw would disagree.
  if (CurrentMode() == GameModes::Multiplayer || !RandomizeOnStart) return;
  if (obstaclePositions.empty()) {
    sky::Log::Warning(fmt::format("Obstacle \"{}\" has no lane positions; it stays where it was placed",
                                  gameObject()->name()));
    return;
  }
  int index = sky::Random::Range(0, static_cast<int>(obstaclePositions.size()));
  sky::Vector3 p = transform()->position();
  p.x = obstaclePositions[static_cast<size_t>(index)];
  transform()->set_position(p);
}

// With three effects the draw is Range(0, 2), which gives 0 or 1; with a single effect it is
// Range(0, 0), which gives 0. Callers must check for -1 before indexing.
int BaseObstacle::DrawEffectIndex() const {
  if (playerCollisionEffects.empty()) return -1;
  return sky::Random::Range(0, static_cast<int>(playerCollisionEffects.size()) - 1);
}

void BaseObstacle::PlayEffect(sky::Transform* effectPoint) {
  int index = DrawEffectIndex();
  if (index < 0 || !effectPoint) return;
  FetchFromPool(playerCollisionEffects[static_cast<size_t>(index)].Get(), effectPoint->position(),
                sky::Quaternion::identity());
}

// Call this last in a hit, since DestroyObstacle may deactivate the obstacle. That call is virtual
// and does nothing in the base, so a member that can be destroyed on collision has to override it.
// A null player still lets the obstacle be destroyed.
void BaseObstacle::FinishHit(sky::GameObject* player) {
  if (destroyOnCollision) {
    DestroyObstacle();
  } else if (player) {
    PlayEffect(player->transform());
  }
}

void BaseObstacle::DamagePlayer(sky::GameObject* player, bool unlessInvincible) {
  // In the race the contact members only shove; damage there comes from the race's own rules.
  if (!player || CurrentMode() != GameModes::Endless) return;
  HealthScript* health = player->GetComponent<HealthScript>();
  if (!health) return;
  // By default this test is passed over and TakeDamage is called even for an invincible player.
  if (unlessInvincible && health->isInvincible) return;
  health->TakeDamage(damageValue);
}

void BaseObstacle::PushPlayer(sky::GameObject* player, float duration, PushDirection dir, bool evenIfInvincible) {
  if (!player) return;
  PlayerMovement* movement = player->GetComponent<PlayerMovement>();
  if (!movement) return;
  if (!evenIfInvincible) {
    // Without a HealthScript the shield state is unknown, so the push is skipped; with
    // evenIfInvincible set, health is not looked up at all.
    HealthScript* health = player->GetComponent<HealthScript>();
    if (!health || health->isInvincible) return;
  }
  movement->AddForce(duration, dir);
}

void BaseObstacle::PushPlayerRandomly(sky::GameObject* player, const std::vector<PushDirection>& directions,
                                      float duration, bool evenIfInvincible) {
  if (directions.empty()) return;
  int index = sky::Random::Range(0, static_cast<int>(directions.size()));
  PushPlayer(player, duration, directions[static_cast<size_t>(index)], evenIfInvincible);
}

// The obstacle is deactivated even when no debris could be fetched, so a missing template or pool
// never leaves it standing.
void BaseObstacle::DestroyWithPooledDebris() {
  FetchFromPool(obstacleDestroyObjectTemplate.Get(), transform()->position(), sky::Quaternion::identity());
  gameObject()->SetActive(false);
}

void BaseObstacle::DestroyWithCopiedDebris() {
  if (sky::GameObject* debrisTemplate = obstacleDestroyObjectTemplate.Get()) {
    // Instantiating under the obstacle places the copy there. It must be detached before the
    // deactivation below, or it would be hidden along with its parent.
    sky::GameObject* debris = sky::Instantiate(debrisTemplate, transform());
    // Left behind at the scene root so it stays when the obstacle goes back to the pool.
    if (debris) debris->transform()->SetParent(nullptr, true);
  }
  gameObject()->SetActive(false);
}

void BaseObstacle::SendAvoidReport(ObstaclesType type) {
  GameController* gc = GameController::Current();
  if (!gc) return;
  AchievementsManager* achievements = gc->_AchievementManager.Get();
  if (!achievements) return;
  AchievementConfig& config = avoidReport_;
  // The config is reused for every report, so it is reset first to keep values of an earlier pass
  // from leaking into this one.
  config.Reset();
  config.value = 1.0f;
  config.isIncremental = true;
  config.valueIncrement = true;
  config.achievementType = AchievementType::Gameplay;
  config.gameplayType = GameplayType::AvoidObstacle;
  config.obstaclesType = type;
  achievements->UpdateAchievementProgress(config);
}

void BaseObstacle::Fields(sky::FieldVisitor& v) {
  sky::Behaviour::Fields(v);
  v("obstacleDestroyObjectTemplate", obstacleDestroyObjectTemplate);
  v("playerCollisionEffects", playerCollisionEffects);
  v("damageValue", damageValue);
  v("RandomizeOnStart", RandomizeOnStart);
  v("destroyOnCollision", destroyOnCollision);
  v("obstaclePositions", obstaclePositions);
}

}  // namespace skyvane
