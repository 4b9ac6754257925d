// Loads a downloaded scene through the engine's scene manager (the loader the content catalogue uses unless
// told otherwise).
#pragma once

#include "platform/content/ContentSceneLoader.h"

namespace sky {

class EngineSceneLoader : public IContentSceneLoader {
 public:
  void LoadScene(const ContentSceneRequest& request, Done done) override;
  void PrepareScene(const ContentSceneRequest& request, Done done) override;
  static EngineSceneLoader& Instance();
};

}  // namespace sky
