// The headless runner: plays a scene without a window for a fixed number of frames with a fixed frame time
// and seed, so a run repeats exactly; used by bots, tests and benchmarks.
#include <cstdio>
#include <iostream>

#include "apps/skyvane-headless/FrameTimer.h"
#include "apps/skyvane-headless/HeadlessOptions.h"
#include "platform/core/Core.h"

using namespace skyvane::headless;

int main(int argc, char** argv) {
  std::string error;
  auto options = ParseHeadlessOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "skyvane-headless: %s\n\n%s", error.c_str(), HeadlessUsage());
    return 2;
  }
  if (options->help) {
    std::fputs(HeadlessUsage(), stdout);
    return 0;
  }
  sky::Log::SetLevel(options->logLevel);
  for (auto it = options->contentRoots.rbegin(); it != options->contentRoots.rend(); ++it) sky::Content::AddRoot(*it);

  sky::EngineOptions eo;
  eo.seed = options->seed;
  sky::Engine engine(eo);
  sky::ProjectSettings::Load();

  sky::AsyncOperationPtr load = options->scene.empty() ? sky::SceneManager::LoadSceneAsync(0)
                                                       : sky::SceneManager::LoadSceneAsync(options->scene);
  FrameTimer timer(static_cast<size_t>(options->frames));
  for (int i = 0; i < options->frames; ++i) {
    timer.Begin();
    engine.Step(options->frameTime);
    timer.End();
    if (i == 0 && load->failed()) {
      std::fprintf(stderr, "skyvane-headless: the scene '%s' could not be loaded (see the log above)\n",
                   options->scene.empty() ? "at build index 0" : options->scene.c_str());
      return 3;
    }
    if (engine.quitRequested()) break;
  }

  sky::FrameStats stats = engine.Stats();
  sky::Json summary = sky::Json::object();
  summary["scene"] = sky::SceneManager::GetActiveScene().name();
  summary["frames"] = stats.frames;
  summary["gameTime"] = sky::Time::timeAsDouble();
  summary["objectsAlive"] = stats.objectsAlive;
  summary["errorLines"] = sky::Log::ErrorCount();
  summary["frameCostMedianUs"] = timer.PercentileMicros(50);
  summary["frameCostP99Us"] = timer.PercentileMicros(99);
  std::cout << summary.dump() << std::endl;
  return 0;
}
