#include "game/backend/APIController.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "game/backend/IPlatformIdentity.h"
#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/core/GameServices.h"
#include "game/core/LoadingUIController.h"
#include "game/core/PersistentService.h"
#include "platform/content/ContentCatalog.h"
#include "platform/http/FileUrl.h"

namespace skyvane {

namespace {
SKY_PROGRAM_STATIC_RESET([] { APIController::isCreated = false; });
}  // namespace

void APIController::Awake() { ApplyPersistentServiceRule(this, isCreated, GameController::Instance()->_ApiController); }

void APIController::Start() {
  if (GameController* hub = GameController::Current(); hub && hub->_GameConstants)
    accessToken = hub->_GameConstants->GAME_ACCESS_TOKEN;
  // With an identity holder the download follows the login or guest play (and its start-up calls); without
  // one every start is a guest's, which starts the download at once.
  if (!IPlatformIdentity::Current()) DependencyDownloadCaller();
}

void APIController::Fields(sky::FieldVisitor& v) {
  v("Environments", Environments);
  v("progressText", progressText);
  v("progressSlider", progressSlider);
  v("slider", slider);
  v("accessToken", accessToken);
  v("catalogueUrl", catalogueUrl);
}

void APIController::DependencyDownloadCaller() { StartCoroutine(DownloadDependencies()); }

void APIController::ShowServerError(const std::string& error, bool isSuccess) { sky::Log::Info(error); }

void APIController::ShowProgress(float progress) {
  if (sky::Text* text = progressText.Get())
    text->set_text(fmt::format("{} %", static_cast<int>(progress * 100.0f)));
  if (sky::Slider* bar = progressSlider.Get()) bar->set_value(progress);
}

bool APIController::AvatarListPresent() const {
  // The avatar list raises the hub's download count as its rows load their models. Without one in the loaded
  // scenes nothing would ever raise it, and waiting would hold the loading screen for good.
  if (!sky::ComponentRegistry::Find(kAvatarListType)) return false;
  bool found = false;
  sky::ForEachSceneObject(true, [&](sky::GameObject* go) {
    for (size_t i = 0; i < go->componentCount() && !found; ++i) found = go->componentAt(i)->TypeName() == kAvatarListType;
  });
  return found;
}

sky::Routine APIController::EnsureCatalogue() {
  sky::ContentCatalog& catalog = sky::ContentCatalog::Shared();
  if (catalog.hasCatalog()) co_return;
  if (!catalogueLoad_ || catalogueLoad_->IsDone()) {
    std::string url = catalogueUrl;
    // A deployment's content host (the browser build's page sets it to the catalogue beside the page).
    if (const char* host = std::getenv("SKYVANE_CONTENT_CATALOGUE"); url.empty() && host && *host) url = host;
    if (url.empty()) {
      const std::string installed = sky::Content::Find(kInstalledCatalogue);
      if (installed.empty()) {
        sky::Log::Warning(fmt::format(
            "APIController: no content catalogue is installed ({}); environments load from the installed scenes",
            kInstalledCatalogue));
        co_return;
      }
      url = sky::FileUrl(installed);
    }
    catalogueLoad_ = catalog.LoadCatalog(url);
  }
  // Held here, so a second download started meanwhile waits on the same read.
  sky::ContentOperationPtr load = catalogueLoad_;
  sky::ContentOperation* pending = load.get();
  co_await sky::WaitUntil([pending] { return pending->IsDone(); });
}

sky::Routine APIController::DownloadDependencies() {
  sky::ContentCatalog& catalog = sky::ContentCatalog::Shared();
  if (!Environments.empty()) co_await EnsureCatalogue();
  // Nothing to fetch (no list, or no catalogue to fetch it by, which has been reported): the game plays the
  // installed environments, and start-up goes on as after a finished download.
  const bool downloading = !Environments.empty() && catalog.hasCatalog();
  if (Environments.empty()) sky::Log::Info("APIController: no environments to download at start-up");

  sky::ContentOperationPtr handle;
  if (downloading) {
    if (sky::Slider* bar = progressSlider.Get()) bar->set_value(kFirstSliderValue);
    handle = catalog.DownloadDependencies(Environments[0]);
    if (sky::GameObject* bar = slider.Get()) bar->SetActive(true);
    sky::ContentOperation* first = handle.get();
    while (!first->IsDone()) {
      const float progress = std::clamp(first->PercentComplete(), 0.0f, 1.0f);
      ShowProgress(progress);
      sky::Log::Info(fmt::format("APIController: start-up download of {}: {:.3f}", first->key(), progress));
      co_await sky::NextFrame();
    }
  }

  if (AvatarListPresent()) {
    GameController* hub = GameController::Instance();
    co_await sky::WaitUntil([hub] { return hub->NFTDownloaded(); });
  }

  sky::Log::Info("APIController: start-up download finished");
  ShowProgress(1.0f);
  startupContentReady_ = true;
  EventManager::InvokeOnLogin();
  if (handle)
    sky::Log::Info(fmt::format("APIController: start-up download of {}: {}", handle->key(),
                               sky::AsyncOperationStatusName(handle->Status())));
  if (LoadingUIController* loading = sky::FindObjectOfType<LoadingUIController>()) loading->ChangeAnimation();

  co_await sky::WaitForSeconds(kSettleSeconds);
  if (!downloading) co_return;
  // The other environments come in behind the first, one at a time, while the player is in the menu.
  for (size_t i = 1; i < Environments.size(); ++i) {
    co_await sky::WaitForSeconds(kBetweenDownloadsSeconds);
    handle->Release();
    co_await sky::WaitForSeconds(kBetweenDownloadsSeconds);
    handle = catalog.DownloadDependencies(Environments[i]);
    sky::ContentOperation* next = handle.get();
    co_await sky::WaitUntil([next] { return next->IsDone(); });
    sky::Log::Info(fmt::format("APIController: download of {}: {}", next->key(),
                               sky::AsyncOperationStatusName(next->Status())));
  }
}

}  // namespace skyvane
