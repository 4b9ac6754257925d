// The window app's GL context for frame benchmarks: 1280x720, SDL's offscreen driver unless the caller's
// environment picks another, an unpaced frame loop. LP_NUM_THREADS is left to whoever runs the benchmark, so
// one binary measures both pinned and unpinned software GL. Only for benchmarks that link the app.
#pragma once

#include <cstdlib>

#include "platform/app/App.h"

namespace sky::bench {

inline bool OpenBenchWindow(App& app) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  AppConfig c;
  c.width = 1280;
  c.height = 720;
  c.targetFrameRate = 0;
  return app.Init(c);
}

}  // namespace sky::bench
