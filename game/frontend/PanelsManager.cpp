/*
 * Switches menu panels by index, and stores itself in the game controller on waking so that the
 * hub can lead to it.
 */
#include "game/frontend/PanelsManager.h"

#include <fmt/format.h>

#include "game/core/GameController.h"

namespace skyvane {

void PanelsManager::Fields(sky::FieldVisitor& v) {
  v("_panelsList", _panelsList);
  v("currentPanelIndex", currentPanelIndex);
}

void PanelsManager::Awake() {
  if (GameController* hub = GameController::Current()) hub->_PanelsManager = this;
}

void PanelsManager::OpenPanel(int index) {
  const int count = static_cast<int>(_panelsList.size());
  if (index < 0 || index >= count) {
    sky::Log::Warning(fmt::format("PanelsManager: no panel {} (the menu has {})", index, count));
    return;
  }
  // The starting index is scene data and may lie outside the list; then nothing is hidden. Hiding
  // comes before showing, so reopening the current panel leaves it active.
  if (currentPanelIndex >= 0 && currentPanelIndex < count) {
    if (sky::GameObject* shown = _panelsList[currentPanelIndex].Get()) shown->SetActive(false);
  }
  currentPanelIndex = index;
  if (sky::GameObject* panel = _panelsList[index].Get()) panel->SetActive(true);
}

}  // namespace skyvane
