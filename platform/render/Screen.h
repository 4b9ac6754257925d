// The size of what the game draws into, in pixels. The window app keeps it current; headless runs keep the
// default so screen-space maths still works.
#pragma once

namespace sky {

class Screen {
 public:
  static int width() { return State().width; }
  static int height() { return State().height; }
  static bool fullScreen() { return State().fullScreen; }
  static void SetSize(int w, int h) {
    State().width = w > 0 ? w : 1;
    State().height = h > 0 ? h : 1;
  }
  static void SetFullScreen(bool on) { State().fullScreen = on; }

 private:
  struct S {
    int width = 1280, height = 720;
    bool fullScreen = false;
  };
  static S& State() {
    static S s;
    return s;
  }
};

}  // namespace sky
