#include "platform/content/EngineSceneLoader.h"

#include <fmt/format.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace sky {

void EngineSceneLoader::PrepareScene(const ContentSceneRequest& request, Done done) {
  if (!Engine::HasCurrent()) {
    done(false, 0, "no engine is running");
    return;
  }
  if (SceneManager::PrepareSceneFile(request.scenePath.string())) done(true, 0, "");
  else done(false, 0, fmt::format("scene \"{}\" could not be read", request.sceneName));
}

EngineSceneLoader& EngineSceneLoader::Instance() {
  static EngineSceneLoader loader;
  return loader;
}

void EngineSceneLoader::LoadScene(const ContentSceneRequest& request, Done done) {
  if (!Engine::HasCurrent()) {
    done(false, 0, "no engine is running");
    return;
  }
  // The engine activates every scene it loads; a request to hold activation cannot be honoured.
  if (!request.activateOnLoad) {
    Log::Warning(fmt::format("Content: scene \"{}\" is activated on load anyway", request.sceneName));
  }
  AsyncOperationPtr op =
      SceneManager::LoadSceneFileAsync(request.scenePath.string(), request.sceneName,
                                       request.additive ? LoadSceneMode::Additive : LoadSceneMode::Single,
                                       request.priority);
  if (!op) {
    done(false, 0, "the scene manager refused the load");
    return;
  }
  std::string name = request.sceneName;
  op->OnCompleted([done, name](AsyncOperation& finished) {
    if (finished.failed()) {
      done(false, 0, fmt::format("scene \"{}\" could not be built", name));
    } else {
      done(true, finished.scene().handle(), "");
    }
  });
}

}  // namespace sky
