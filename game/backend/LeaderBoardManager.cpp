/*
 * Copies the rows of the score server's parsed answers into the lists this component holds. Both
 * setters share one template that reads into a separate list and replaces the held one only after
 * the whole array was read, so a partly readable answer changes nothing. Awake needs the
 * GameController instance to exist already.
 */
#include "game/backend/LeaderBoardManager.h"

#include <fmt/format.h>

#include "game/core/GameController.h"
#include "game/core/GameServices.h"
#include "game/core/PersistentService.h"
#include "platform/json/JsonMapper.h"

namespace skyvane {

namespace {

template <class T>
void ReplaceFromValue(const sky::Json& obj, std::vector<T>& list, const char* what) {
  auto value = obj.is_object() ? obj.find("value") : obj.end();
  std::vector<T> fresh;
  std::string error;
  // The tests run left to right, so `value` is dereferenced only once it is known to point at an
  // entry. The first two leave `error` empty, which selects the fallback text in the log.
  if (!obj.is_object() || value == obj.end() || !sky::JsonMapper::FromValue(*value, fresh, error)) {
    sky::Log::Warning(fmt::format("The {} list from the server could not be read ({}); the list stays as it was", what,
                                  error.empty() ? "no \"value\" list" : error));
    return;
  }
  list = std::move(fresh);
}
}  // namespace

void LeaderBoardManager::Awake() {
  GameController* hub = GameController::Instance();
  ApplyPersistentServiceRule(this, isCreated, hub->_leaderBoardManager);
}

void LeaderBoardManager::SetLeaderBoardDataFromServer(const sky::Json& obj) {
  ReplaceFromValue(obj, leaderBoardItemsList, "endless leaderboard");
}

void LeaderBoardManager::SetMultiplayerLeaderBoardData(const sky::Json& obj) {
  ReplaceFromValue(obj, multiplayerLeaderBoardItemsList, "race leaderboard");
}

}  // namespace skyvane
