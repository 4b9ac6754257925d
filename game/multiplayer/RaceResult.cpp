/*
 * Finds the API controller through the current GameController at call time; if either is absent,
 * the result is dropped with a warning and not retried.
 */
#include "game/multiplayer/RaceResult.h"

#include "game/backend/APIController.h"
#include "game/core/GameController.h"
#include "platform/core/Log.h"

namespace skyvane::race {

void ReportResult(bool hasWon) {
  GameController* hub = GameController::Current();
  APIController* api = hub ? hub->_ApiController.Get() : nullptr;
  if (!api) {
    sky::Log::Warning("The race's result was not reported: there is no API controller");
    return;
  }
  api->UpdateMultiplayerData(hasWon);
}

}  // namespace skyvane::race
