#include "game/frontend/LeadOnToMainMenu.h"

#include <fmt/format.h>

#include "game/backend/APIController.h"
#include "game/core/GameController.h"

namespace skyvane {

void LeadOnToMainMenu::Start() { StartCoroutine(LeadOn()); }

sky::Routine LeadOnToMainMenu::LeadOn() {
  // The hub adds the services no scene brought on its own first frame, which may come after this one.
  co_await sky::NextFrame();
  GameController* hub = GameController::Current();
  sky::Ref<APIController> api = hub ? hub->_ApiController : sky::Ref<APIController>();
  if (!api) {
    sky::Log::Warning("LeadOnToMainMenu: there is no API controller to wait for; going on to the menu");
  } else {
    const sky::Ref<APIController>* watched = &api;
    co_await sky::WaitUntil([watched] {
      const APIController* a = watched->Get();
      return a == nullptr || a->startupContentReady();
    });
  }
  // Real seconds: the loading screen is not part of a run, and a run left with its clock held must not hold
  // the way back to the menu as well.
  if (delay > 0.0f) co_await sky::WaitForSecondsRealtime(delay);
  if (!sky::SceneManager::CanLoad(sceneName)) {
    sky::Log::Error(fmt::format("LeadOnToMainMenu: there is no scene '{}' to go on to", sceneName));
    co_return;
  }
  sky::SceneManager::LoadScene(sceneName);
}

}  // namespace skyvane
