/*
 * Does all its work in Start: finds the opponent through the race controller, picks which effects
 * to copy, starts the copies, ends everything the opponent runs, then ends itself. Each early exit
 * also goes through DestroyPowerup, so the player is told even when nothing was snatched.
 */
#include "game/powerups/PowerSnatching.h"

#include "game/player/IRaceController.h"
#include "game/player/PlayerInteractions.h"

namespace skyvane {

void PowerSnatching::Start() {
  PlayerInteractions* mine = FindOnPlayer<PlayerInteractions>("player contacts");
  m_MyPlayerInteraction = mine;
  IRaceController* race = mine ? mine->_gameplayControllerMultiplayer.Get() : nullptr;
  if (!race) race = sky::FindObjectOfType<IRaceController>();
  m_GameplayController = race;
  if (!mine || !race) {
    if (mine) sky::Log::Warning("Power snatching outside a race has no one to snatch from");
    DestroyPowerup();
    return;
  }
  // A copy taken before anything starts; AlreadyRuns compares against it.
  currentPowerupList = mine->currentPowerupList;
  PlayerInteractions* opponent = race->OpponentOf(mine);
  if (!opponent || opponent->currentPowerupList.empty()) {
    DestroyPowerup();
    return;
  }
  // Chosen first: starting the copies and ending the opponent's effects both change the lists.
  std::vector<sky::Ref<IPlayerEffect>> taken;
  // If this player runs Shield and the opponent runs Shield and Magnet, only Magnet is taken,
  // though both of the opponent's effects end.
  for (const sky::Ref<IPlayerEffect>& entry : opponent->currentPowerupList) {
    auto* effect = dynamic_cast<BasePowerup*>(entry.Get());
    if (effect && !effect->HasEnded() && !AlreadyRuns(effect->Type())) taken.push_back(entry);
  }
  for (const sky::Ref<IPlayerEffect>& entry : taken)
    if (IPlayerEffect* effect = entry.Get()) mine->InstantiatePowerUpOnSnatch(effect);
  // Must follow the copying, which needs the opponent's effects as its source.
  opponent->DestroyAllCurrentPowerups();
  DestroyPowerup();
}

bool PowerSnatching::AlreadyRuns(PowerupType type) const {
  for (const sky::Ref<IPlayerEffect>& entry : currentPowerupList)
    if (auto* effect = dynamic_cast<BasePowerup*>(entry.Get()); effect && effect->Type() == type) return true;
  return false;
}

void PowerSnatching::DestroyPowerup() {
  if (!BeginEnd()) return;
  if (PlayerInteractions* owner = PlayerInteractionManager.Get()) owner->OnPowerUpEnd(this);
  // Switched off like every other effect, so the player's next pickup of this kind runs this copy again.
  gameObject()->SetActive(false);
}

}  // namespace skyvane
