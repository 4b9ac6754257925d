#include "game/multiplayer/GameplayControllerMultiplayer.h"

#include <fmt/format.h>

#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/core/LoadingHelper.h"
#include "game/multiplayer/MultiplayerHandler.h"
#include "game/player/PlayerInteractions.h"
#include "game/player/PlayerMovement.h"
#include "game/run/HudBars.h"
#include "game/track/PatchDetector.h"
#include "platform/physics/Rigidbody.h"
#include "platform/realtime/Realtime.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace skyvane {

void GameplayControllerMultiplayer::Awake() {
  if (GameController* hub = GameController::Current()) {
    hub->isGameStarted = false;
    hub->isGameOver = false;
  }
}

void GameplayControllerMultiplayer::OnEnable() {
  EventManager::OnGameStarted.Add(this, &GameplayControllerMultiplayer::GamePlayStarted);
}

void GameplayControllerMultiplayer::OnDisable() {
  EventManager::OnGameStarted.Remove(this, &GameplayControllerMultiplayer::GamePlayStarted);
}

void GameplayControllerMultiplayer::Start() {
  sky::Time::set_timeScale(1.0f);
  view_ = GetComponent<sky::NetworkView>();
}

void GameplayControllerMultiplayer::StartTimer() {
  if (!sky::Realtime::IsMasterClient()) {
    StartCoroutine("WaitForStartTime", WaitForStartTime());
    return;
  }
  CustomValue.clear();
  startTime = sky::Realtime::Time();
  StartCoroutine("StartCountdown", StartCountdownAfterASecond());
  CustomValue[kStartTime] = startTime;
  CustomValue[kHasRaceEnded] = false;
  if (sky::RealtimeRoom* room = sky::Realtime::CurrentRoom()) room->SetCustomProperties(CustomValue);
}

sky::Routine GameplayControllerMultiplayer::StartCountdownAfterASecond() {
  co_await sky::WaitForSeconds(1.0f);
  startTimer = true;
}

sky::Routine GameplayControllerMultiplayer::WaitForStartTime() {
  for (;;) {
    co_await sky::WaitForSeconds(1.0f);
    sky::RealtimeRoom* room = sky::Realtime::CurrentRoom();
    const sky::RpcValue* value = room ? room->GetProperty(kStartTime) : nullptr;
    if (!value) continue;
    // Read back through its text form, whichever numeric kind the other client wrote.
    try {
      startTime = std::stod(sky::RpcValueToString(*value));
    } catch (const std::exception&) {
      sky::Log::Warning(fmt::format("Room property {} is not a number", kStartTime));
      continue;
    }
    startTimer = true;
    co_return;
  }
}

void GameplayControllerMultiplayer::Update() {
  if (!startTimer) return;
  timerIncrementValue = sky::Realtime::Time() - startTime;
  if (timer > timerIncrementValue) {
    if (sky::Text* digits = gameTimer.Get()) digits->set_text(fmt::format("{:.0f}", timer - timerIncrementValue));
    return;
  }
  MultiplayerHandler::StartGame();
  if (sky::Text* digits = gameTimer.Get()) {
    if (sky::Transform* panel = digits->transform()->parent()) panel->gameObject()->SetActive(false);
  }
  startTimer = false;
}

sky::Routine GameplayControllerMultiplayer::AddPlayers() {
  sky::RealtimeRoom* room = sky::Realtime::CurrentRoom();
  const sky::RpcValue* added = room ? room->GetProperty(kAddedPlayers) : nullptr;
  const bool bothAdded = added && sky::RpcValueToString(*added) == "2";
  while (!sky::Realtime::IsConnected() && bothAdded) {
    co_await sky::WaitForSeconds(0.2f);
    sky::RealtimeRoom* now = sky::Realtime::CurrentRoom();
    sky::Log::Info(fmt::format("{} | {}", sky::Realtime::IsConnected(), now ? now->PlayerCount : 0));
  }
  std::vector<PlayerInteractions*> found;
  while (found.size() != 2) {
    co_await sky::WaitForSeconds(0.5f);
    found = sky::FindObjectsOfType<PlayerInteractions>();
  }
  sky::Log::Info(fmt::format("playerInteractionsArray :{}", found.size()));
  for (PlayerInteractions* interactions : found) {
    const sky::NetworkView* view = interactions->GetComponent<sky::NetworkView>();
    if (view && view->IsMine()) {
      me = interactions->gameObject();
      playerInteraction1 = interactions;
    } else {
      opponent = interactions->gameObject();
      playerInteraction2 = interactions;
    }
  }
}

void GameplayControllerMultiplayer::OnPlayerLeft() {
  if (sky::GameObject* screen = gameoverScreen.Get()) screen->SetActive(true);
}

void GameplayControllerMultiplayer::GamePlayStarted() {
  if (GameController* hub = GameController::Current()) hub->isGameStarted = true;
}

void GameplayControllerMultiplayer::HitGameEndRPC() {
  if (sky::NetworkView* view = view_ ? view_.Get() : GetComponent<sky::NetworkView>()) {
    view->RPC(kGameEndedRpc, sky::RpcTarget::Others, {false});
  } else {
    sky::Log::Warning("The race controller has no network view: the other player is not told the race is over");
  }
  GameEnded(true);
}

void GameplayControllerMultiplayer::GameEnded(bool hasWon) {
  // The race ends once: a "GameEnded" that crosses this device's own finish is late news.
  if (raceEnded_) return;
  raceEnded_ = true;
  EventManager::InvokeRaceEnded();
  if (GameController* hub = GameController::Current()) hub->isGameOver = true;
  if (sky::GameObject* local = player.Get()) {
    if (auto* movement = local->GetComponent<PlayerMovement>()) movement->set_enabled(false);
    if (auto* body = local->GetComponent<sky::Rigidbody>()) body->set_isKinematic(true);
    if (auto* interactions = local->GetComponent<PlayerInteractions>()) interactions->set_enabled(false);
    if (auto* detector = local->GetComponent<PatchDetector>()) {
      detector->SetAllPatches(false);
      detector->set_enabled(false);
    }
  }
  sky::Log::Info(hasWon ? "Race won" : "Race lost");
}

sky::GameObject* GameplayControllerMultiplayer::BarPanel(PowerupType type) const {
  switch (type) {
    case PowerupType::SpeedIncrease:
      return SpeedPowerUpBarObject.Get();
    case PowerupType::Shield:
      return ShieldPowerUpBarObject.Get();
    case PowerupType::Magnet:
      return MagnetPowerUpBarObject.Get();
    default:
      return nullptr;
  }
}

sky::Image* GameplayControllerMultiplayer::Bar(PowerupType type) const {
  switch (type) {
    case PowerupType::SpeedIncrease:
      return SpeedPowerUpBar.Get();
    case PowerupType::Shield:
      return ShieldPowerUpBar.Get();
    case PowerupType::Magnet:
      return MagnetPowerUpBar.Get();
    default:
      return nullptr;
  }
}

void GameplayControllerMultiplayer::UpdatePowerupBar(float powerupDuration, PowerupType ThePowerUpType) {
  if (!BarPanel(ThePowerUpType) && !Bar(ThePowerUpType)) return;
  hud::StartDrainingBar(Bar(ThePowerUpType), BarPanel(ThePowerUpType), powerupDuration);
}

void GameplayControllerMultiplayer::UpdateHealthBar(float value, float maxValue) {
  hud::TweenFill(healthBar.Get(), maxValue != 0.0f ? value / maxValue : 0.0f, 0.5f);
}

void GameplayControllerMultiplayer::RemovePowerUpBar(PowerupType ThePowerUpType) {
  const auto value = static_cast<int32_t>(ThePowerUpType);
  if (value < 0 || value > 7) {
    sky::Log::Error(fmt::format("ThePowerUpType: {} is out of range", value));
    return;
  }
  hud::StopBar(Bar(ThePowerUpType), BarPanel(ThePowerUpType));
}

bool GameplayControllerMultiplayer::OnRpc(std::string_view method, const sky::RpcArgs& args) {
  if (method == kGameEndedRpc) {
    GameEnded(sky::RpcArgBool(args, 0, false));
    return true;
  }
  return false;
}

void GameplayControllerMultiplayer::ShowGameoverScreen() {
  if (sky::GameObject* screen = gameoverScreen.Get()) screen->SetActive(true);
}

PlayerInteractions* GameplayControllerMultiplayer::OpponentOf(const PlayerInteractions* mine) const {
  return playerInteraction2.Get() == mine ? playerInteraction1.Get() : playerInteraction2.Get();
}

void GameplayControllerMultiplayer::Fields(sky::FieldVisitor& v) {
  v("gameoverScreen", gameoverScreen);
  v("SpeedPowerUpBarObject", SpeedPowerUpBarObject);
  v("ShieldPowerUpBarObject", ShieldPowerUpBarObject);
  v("MagnetPowerUpBarObject", MagnetPowerUpBarObject);
  v("SpeedPowerUpBar", SpeedPowerUpBar);
  v("ShieldPowerUpBar", ShieldPowerUpBar);
  v("MagnetPowerUpBar", MagnetPowerUpBar);
  v("healthBar", healthBar);
  v("player", player);
  v("loadingScreen", loadingScreen);
  v("gameTimer", gameTimer);
  v("timer", timer);
}

}  // namespace skyvane
