/*
 * Drains health on damage and, when it runs out outside a race, ends the run and reports its
 * results. The selected game mode decides which controller Awake looks up, which one receives the
 * health bar and whether death ends anything. Death handles the game over at once and then asks
 * for a token; OnGetToken later sends coins and distance as two separate events.
 */
#include "game/player/HealthScript.h"

#include "platform/realtime/NetworkView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "game/backend/EventLogger.h"
#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/core/SoundController.h"
#include "game/identity/SSOHelper.h"
#include "game/player/IRaceController.h"
#include "game/player/IRunScore.h"
#include "game/player/ISinglePlayerController.h"
#include "game/player/PlayerInteractions.h"
#include "game/powerups/Powerup.h"

namespace skyvane {

namespace {
// With no game controller the mode counts as Endless, so the single-player path is taken.
GameModes SelectedMode() {
  GameController* hub = GameController::Current();
  return hub ? hub->selectedGameMode : GameModes::Endless;
}

// Whole points for the event log, cut towards zero and kept inside the record's 32-bit field.
int32_t WholePoints(float value) {
  // NaN would pass through the clamp, and converting it to an integer is undefined, so a value
  // that is not finite counts as zero.
  if (!std::isfinite(value)) return 0;
  // The limits are compared in double because a float cannot hold 2147483647: it would round up to
  // 2147483648, which no longer fits the cast. An ordinary 12.9 becomes 12 and -3.7 becomes -3.
  const double t = std::trunc(static_cast<double>(value));
  return static_cast<int32_t>(std::clamp(t, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                         static_cast<double>(std::numeric_limits<int32_t>::max())));
}
}  // namespace

void HealthScript::Awake() {
  if (SelectedMode() == GameModes::Multiplayer) {
    _gameplayController = sky::FindObjectOfType<IRaceController>();
  } else {
    _gameController = sky::FindObjectOfType<ISinglePlayerController>();
  }
  playerInteractions = GetComponent<PlayerInteractions>();
  // Health is filled once here, so raising totalHealth afterwards does not heal the player.
  currentHealth = totalHealth;
}

void HealthScript::SetInvincibility(bool _invincible, const std::shared_ptr<Powerup>& powerup) {
  if (!powerup) {
    sky::Log::Warning(fmt::format("'{}': an invincibility change came without its power-up and was ignored",
                                  gameObject()->name()));
    return;
  }
  const PowerupType type = powerup->powerupType;
  auto it = std::find(CurrentEquippedPowerups.begin(), CurrentEquippedPowerups.end(), type);
  if (_invincible) {
    // Claims are kept by kind, so a second pick-up of the same kind adds no entry. With two
    // different kinds claimed, ending one leaves the player invincible and ending the other clears
    // the flag.
    if (it == CurrentEquippedPowerups.end()) CurrentEquippedPowerups.push_back(type);
    isInvincible = true;
    return;
  }
  if (it != CurrentEquippedPowerups.end()) CurrentEquippedPowerups.erase(it);
  // Another power-up still holds its claim.
  if (!CurrentEquippedPowerups.empty()) return;
  isInvincible = false;
}

void HealthScript::TakeDamage(float damage) {
  if (isInvincible) return;
  // Health at zero or below means Death has already run; without this check another hit would run
  // it again.
  if (currentHealth <= 0.0f) return;
  currentHealth -= damage;
  UpdateHealthBar();
  if (currentHealth <= 0.0f) Death();
}

bool HealthScript::OwnedHere() const {
  // An object without a network view counts as local.
  const sky::NetworkView* view = GetComponent<sky::NetworkView>();
  return !view || view->IsMine();
}

void HealthScript::UpdateHealthBar() {
  if (SelectedMode() != GameModes::Multiplayer) {
    if (ISinglePlayerController* controller = _gameController.Get())
      controller->UpdateHealthBar(currentHealth, totalHealth);
  } else if (!OwnedHere()) {
    // The opponent's copy meeting an obstacle here is not this player's health.
    return;
  } else if (IRaceController* race = _gameplayController.Get()) {
    race->UpdateHealthBar(currentHealth, totalHealth);
  }
}

void HealthScript::Death() {
  // A race is decided at the finish line: health running out there ends nothing, and the run's death
  // sequence (which belongs to the single-player scene) is not played.
  if (SelectedMode() == GameModes::Multiplayer) {
    sky::Log::Info(fmt::format("'{}' ran out of health in the race; the race goes on", gameObject()->name()));
    return;
  }
  // Listeners are called while the avatar is still active and before this method sets isGameOver.
  EventManager::InvokeOnGameOver();
  GameController* hub = GameController::Current();
  if (hub) hub->isGameOver = true;
  gameObject()->SetActive(false);
  if (ISinglePlayerController* controller = _gameController.Get()) controller->ShowGameOverUI();
  if (hub) {
    if (SoundController* sound = hub->_soundController.Get()) sound->PlayAudio(AudioType::gameOverBg);
  }
  IRunScore* score = playerInteractions ? playerInteractions->_scoreManager.Get() : nullptr;
  sky::Log::Info(fmt::format("Player Death{}", score ? score->GetCoinsValue() : 0.0f));

  SSOHelper* identity = SSOHelper::Instance();
  if (!identity) {
    // A missing service takes the same failure path as a refused token.
    OnGetToken(false, "no identity service");
    return;
  }
  // The answer may come after this component is gone, so the callback keeps a Ref and resolves it
  // on arrival instead of capturing `this`.
  sky::Ref<HealthScript> self(this);
  identity->GetToken([self](bool success, const std::string& token) {
    if (HealthScript* health = self.Get()) {
      health->OnGetToken(success, token);
    } else {
      sky::Log::Warning("The run's results were not logged: the player was gone when the token arrived");
    }
  });
}

void HealthScript::OnGetToken(bool success, const std::string& token) {
  if (!success) {
    // On failure `token` carries the reason instead of a token.
    sky::Log::Info(fmt::format("TOKEN: token not found due to {}", token));
    return;
  }
  SSOHelper* identity = SSOHelper::Instance();
  const EventLogger::Headers headers = EventLogger::RequestHeaders(token);

  IRunScore* score = playerInteractions ? playerInteractions->_scoreManager.Get() : nullptr;
  GameEventLogData coinsEvent;
  coinsEvent.event_type = identity ? identity->gameInfo.payload.default_leaderboard_type : "";
  // A missing score still produces an event, with zero points.
  coinsEvent.score = WholePoints(score ? score->GetCoinsValue() : 0.0f);
  GameEventLogData distanceEvent;
  distanceEvent.event_type = identity ? identity->gameInfo.payload.xp_generated_type : "";
  distanceEvent.score = WholePoints(score ? score->GetScoreValue() : 0.0f);

  EventLogger* logger = EventLogger::Instance();
  if (!logger) {
    sky::Log::Warning("No event logger: the run's results were not sent");
    return;
  }
  logger->RaiseEventCall(headers, coinsEvent);
  logger->RaiseEventCall(headers, distanceEvent);
}

void HealthScript::Fields(sky::FieldVisitor& v) { v("totalHealth", totalHealth); }

}  // namespace skyvane
