// The window app's GL context with no display: SDL's offscreen driver and software GL on two pinned threads, so
// pixels repeat from run to run; a fixed size and an unpaced frame loop. Only for suites that link the app.
#pragma once

#include <cstdlib>

#include "platform/app/App.h"

namespace sky::test {

inline bool OpenOffscreen(App& app, int width, int height) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("LP_NUM_THREADS", "2", 1);
  AppConfig c;
  c.width = width;
  c.height = height;
  c.targetFrameRate = 0;
  c.resizable = false;
  return app.Init(c);
}

}  // namespace sky::test
