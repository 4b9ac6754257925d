#include "game/powerups/PowerSnatching.h"

#include "game/multiplayer/GameplayControllerMultiplayer.h"
#include "game/player/PlayerInteractions.h"

namespace skyvane {

void PowerSnatching::Start() {
  PlayerInteractions* mine = FindOnPlayer<PlayerInteractions>("player contacts");
  m_MyPlayerInteraction = mine;
  GameplayControllerMultiplayer* race = mine ? mine->_gameplayControllerMultiplayer.Get() : nullptr;
  if (!race) race = sky::FindObjectOfType<GameplayControllerMultiplayer>();
  m_GameplayController = race;
  if (!mine || !race) {
    if (mine) sky::Log::Warning("Power snatching outside a race has no one to snatch from");
    DestroyPowerup();
    return;
  }
  currentPowerupList = mine->currentPowerupList;
  PlayerInteractions* opponent =
      race->playerInteraction2.Get() == mine ? race->playerInteraction1.Get() : race->playerInteraction2.Get();
  if (!opponent || opponent->currentPowerupList.empty()) {
    DestroyPowerup();
    return;
  }
  // Chosen first: starting the copies and ending the opponent's effects both change the lists.
  std::vector<sky::Ref<BasePowerup>> taken;
  for (const sky::Ref<BasePowerup>& entry : opponent->currentPowerupList) {
    BasePowerup* effect = entry.Get();
    if (effect && !effect->HasEnded() && !AlreadyRuns(effect->Type())) taken.push_back(entry);
  }
  for (const sky::Ref<BasePowerup>& entry : taken)
    if (BasePowerup* effect = entry.Get()) mine->InstantiatePowerUpOnSnatch(effect);
  opponent->DestroyAllCurrentPowerups();
  DestroyPowerup();
}

bool PowerSnatching::AlreadyRuns(PowerupType type) const {
  for (const sky::Ref<BasePowerup>& entry : currentPowerupList)
    if (BasePowerup* effect = entry.Get(); effect && effect->Type() == type) return true;
  return false;
}

void PowerSnatching::DestroyPowerup() {
  if (!BeginEnd()) return;
  if (PlayerInteractions* owner = PlayerInteractionManager.Get()) owner->OnPowerUpEnd(this);
  sky::Destroy(gameObject());
}

}  // namespace skyvane
