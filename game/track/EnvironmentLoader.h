// How the track managers add an environment scene to the world. An environment is named by its content
// catalogue key; when the shared catalogue knows the key, its bundles are fetched (or found in the cache) and
// its scene is loaded from them, otherwise the name is loaded as a scene of the installed content. When the
// catalogue's load fails (a damaged bundle, a wrong hash, an unusable cache), the installed scene of the same
// name is loaded instead where there is one. Either way the load is additive and asynchronous, and the answer
// comes on the main thread in a later frame.
#pragma once

#include <functional>
#include <string>

#include "platform/core/Scene.h"

namespace skyvane {

class EnvironmentLoader {
 public:
  // `done` gets the loaded scene, or an invalid scene when the load failed (already logged).
  using Done = std::function<void(sky::Scene scene)>;
  static void LoadAdditive(const std::string& reference, int priority, Done done);
  // Reads and builds an environment ahead of its first load (fetching its bundles first when they are not
  // here), so that the load itself only copies what was built and no frame of the run stalls on a file.
  // Nothing is loaded; a failure shows when the environment is loaded.
  static void Prepare(const std::string& reference);
};

}  // namespace skyvane
