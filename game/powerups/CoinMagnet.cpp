/*
 * Runs one magnet effect from its first frame to its end. Start finds the player's parts and
 * consumes the effect at once, which raises isPowerupActive on the player's contacts and starts
 * the timer. Until the end, a tagged collider entering the trigger goes to Collect, which starts
 * the tweens and does the counting without waiting for them. DestroyPowerup ends the effect and
 * clears the flag.
 */
#include "game/powerups/CoinMagnet.h"

#include "game/achievements/AchievementReports.h"
#include "game/core/GameController.h"
#include "game/core/SoundController.h"
#include "game/player/PlayerInteractions.h"
#include "game/player/PlayerMovement.h"
#include "game/run/ScoreManager.h"
#include "platform/physics/Collider.h"
#include "platform/tween/Tweening.h"

namespace skyvane {

namespace {
constexpr const char* kCollectibleTag = "Collectible";
}  // namespace

void CoinMagnet::Start() {
  playerMovement = FindOnPlayer<PlayerMovement>("player movement");
  _scoreManager = playerMovement ? playerMovement->GetComponent<ScoreManager>() : nullptr;
  config.Reset();
  InitializePowerup();
  ConsumePowerup();
}

// Prefers the component on the direct parent and falls back to the owner set on the template. The
// result can be null, so callers check it.
PlayerInteractions* CoinMagnet::PlayerContacts() const {
  sky::Transform* parent = transform()->parent();
  if (PlayerInteractions* contacts = parent ? parent->gameObject()->GetComponent<PlayerInteractions>() : nullptr)
    return contacts;
  return PlayerInteractionManager.Get();
}

void CoinMagnet::ConsumePowerup() {
  if (PlayerInteractions* contacts = PlayerContacts()) contacts->isPowerupActive = true;
  StartDurationTimer();
  MagnetPickupAchievement();
  PowerupPickupAchievement();
}

void CoinMagnet::OnTriggerEnter(sky::Collider* other) {
  // The magnet pulls only while it runs (trigger calls reach a behaviour even when it is not enabled).
  if (HasEnded() || !isActiveAndEnabled() || !sky::IsAlive(other)) return;
  if (!other->CompareTag(kCollectibleTag)) return;
  Collect(other->gameObject());
}

void CoinMagnet::Collect(sky::GameObject* coin) {
  sky::Transform* coinTf = coin->transform();
  sky::Ref<sky::Transform> homeParent(coinTf->parent());
  // Carried along by the player while it flies in, so it cannot be left behind.
  if (sky::Transform* player = transform()->parent()) coinTf->SetParent(player);
  sky::DOMove(coinTf, transform()->position() + kCoinGoalOffset, kCoinFlySeconds);
  sky::Ref<sky::GameObject> coinRef(coin);
  // The shrink lasts 0.21 s against 0.2 s for the flight, so the coin is switched off just after
  // it arrives. The callback holds Refs because the coin may be gone by then.
  sky::DOScale(coinTf, 0.0f, kCoinShrinkSeconds).OnComplete([coinRef, homeParent] {
    sky::GameObject* c = coinRef.Get();
    if (!c) return;
    // Back where the pool keeps it, then back to the pool.
    c->transform()->SetParent(homeParent.Get());
    c->SetActive(false);
  });
  // Switched off at once, so the coin cannot enter a trigger again and count twice while it flies
  // in.
  if (sky::Collider* collider = coin->GetComponent<sky::Collider>()) collider->set_enabled(false);

  ScoreManager* score = _scoreManager.Get();
  if (score) score->UpdateCoinText();
  GameController* hub = GameController::Current();
  // Without a game controller the coin still flies in, but reports and sound are skipped.
  if (!hub) return;
  CoinAddAchievement();
  ResetCoinCollectAchivement();
  if (SoundController* sound = hub->_soundController.Get()) sound->PlayAudio(AudioType::collectableSFX);
}

void CoinMagnet::CoinAddAchievement() {
  ScoreManager* score = _scoreManager.Get();
  AchievementReports::Coins(config, score ? score->GetCoinsValue() : 0.0f);
}

void CoinMagnet::ResetCoinCollectAchivement() {
  ScoreManager* score = _scoreManager.Get();
  AchievementReports::ResetNoCoins(config, score ? score->GetCoinsValue() : 0.0f);
}

void CoinMagnet::DestroyPowerup() {
  if (!BeginEnd()) return;
  // When the timer itself led here, PowerupDuration has already cleared the handle, so this stops
  // nothing.
  StopDurationTimer();
  if (PlayerInteractions* owner = PlayerInteractionManager.Get()) owner->OnPowerUpEnd(this);
  if (PlayerInteractions* contacts = PlayerContacts()) contacts->isPowerupActive = false;
  gameObject()->SetActive(false);
}

}  // namespace skyvane
