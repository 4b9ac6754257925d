/*
 * Loads environment scenes additively, from the content catalog when it lists the reference and
 * from the installed scenes otherwise. Prepare makes the same choice ahead of time. LoadAdditive
 * hands its result to the done callback, and a failure arrives there as a default-constructed
 * Scene, so callers must check the scene they get.
 */
#include "game/track/EnvironmentLoader.h"

#include <fmt/format.h>

#include "platform/content/ContentCatalog.h"
#include "platform/core/Log.h"

namespace skyvane {

namespace {

// A refused load calls done before this function returns; otherwise done waits for the operation's
// completion, so callers must cope with either timing.
void LoadInstalled(const std::string& reference, int priority, const EnvironmentLoader::Done& done) {
  sky::AsyncOperationPtr op = sky::SceneManager::LoadSceneAsync(reference, sky::LoadSceneMode::Additive);
  if (!op) {
    sky::Log::Error(fmt::format("Environment '{}' could not be loaded: the scene manager refused it", reference));
    done(sky::Scene());
    return;
  }
  op->set_priority(priority);
  // Captured by value, because the caller's reference and callback may be gone by the time the
  // load completes.
  op->OnCompleted([reference, done](sky::AsyncOperation& finished) {
    if (finished.failed()) {
      sky::Log::Error(fmt::format("Environment '{}' could not be loaded", reference));
      done(sky::Scene());
      return;
    }
    done(finished.scene());
  });
}

}  // namespace

void EnvironmentLoader::Prepare(const std::string& reference) {
  sky::ContentCatalog& catalog = sky::ContentCatalog::Shared();
  if (catalog.hasCatalog() && catalog.data().Find(reference) != nullptr) {
    catalog.PrepareSceneAsync(reference);
    return;
  }
  // A reference found in neither place is skipped silently here; the error is logged when it is
  // actually loaded.
  if (sky::SceneManager::CanLoad(reference)) sky::SceneManager::PrepareScene(reference);
}

void EnvironmentLoader::LoadAdditive(const std::string& reference, int priority, Done done) {
  sky::ContentCatalog& catalog = sky::ContentCatalog::Shared();
  if (catalog.hasCatalog() && catalog.data().Find(reference) != nullptr) {
    sky::ContentOperationPtr op = catalog.LoadSceneAsync(reference, /*additive=*/true, /*activateOnLoad=*/true, priority);
    op->OnCompleted([reference, priority, done](sky::ContentOperation& finished) {
      if (finished.Status() == sky::AsyncOperationStatus::Succeeded) {
        done(finished.scene());
        return;
      }
      // A damaged download, a wrong hash or an unusable cache must not hold the game on its loading screen:
      // the copy installed with the game serves instead, when there is one.
      if (sky::SceneManager::CanLoad(reference)) {
        sky::Log::Warning(fmt::format("Environment '{}' could not be loaded from its content ({}); the installed "
                                      "copy is played instead",
                                      reference, finished.Error()));
        // The fallback takes over the duty to call done, hence the return straight after it.
        LoadInstalled(reference, priority, done);
        return;
      }
      sky::Log::Error(fmt::format("Environment '{}' could not be loaded: {}", reference, finished.Error()));
      done(sky::Scene());
    });
    return;
  }
  LoadInstalled(reference, priority, done);
}

}  // namespace skyvane
