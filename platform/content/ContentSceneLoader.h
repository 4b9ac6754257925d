// What the content catalogue asks of the engine once a scene's bundles are downloaded, checked and unpacked:
// put that scene into the world. Kept behind a small interface so the catalogue does not depend on how the
// engine builds scenes; EngineSceneLoader is the one the game uses.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace sky {

struct ContentSceneRequest {
  std::string key;        // the catalogue key that was asked for
  std::string sceneName;  // the name the loaded scene takes
  std::filesystem::path scenePath;  // the unpacked scene file, checked against its digest
  bool additive = true;
  bool activateOnLoad = true;
  int priority = 0;
};

class IContentSceneLoader {
 public:
  // ok, the loaded scene's handle, and an error text when !ok.
  using Done = std::function<void(bool ok, int sceneHandle, const std::string& error)>;
  virtual ~IContentSceneLoader() = default;
  // `done` runs on the main thread, in this frame or a later one.
  virtual void LoadScene(const ContentSceneRequest& request, Done done) = 0;
  // Makes later loads of the scene cheap (see SceneManager::PrepareSceneFile); a loader that cannot just
  // answers yes.
  virtual void PrepareScene(const ContentSceneRequest& request, Done done) { (void)request; done(true, 0, ""); }
};

}  // namespace sky
