#include "game/multiplayer/RoomBrowserReturn.h"

#include "game/core/GameController.h"
#include "game/multiplayer/CurrentRoom.h"
#include "game/multiplayer/RoomUIController.h"

namespace skyvane {

void RoomBrowserReturn::Start() {
  std::shared_ptr<CurrentRoom> current = CurrentRoom::Shared();
  if (!current || !current->returnMessage) return;
  const std::string message = *std::exchange(current->returnMessage, std::nullopt);
  if (GameController* hub = GameController::Current()) hub->selectedGameMode = GameModes::Multiplayer;
  // Opening the panel connects afresh; the reason shows once it is open.
  if (sky::GameObject* p = panel.Get()) p->SetActive(true);
  if (RoomUIController* b = browser.Get()) b->ShowMessage(message);
}

}  // namespace skyvane
