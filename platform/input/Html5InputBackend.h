// The browser's input devices through emscripten's html5.h: keyboard (on the window, so the canvas need not hold
// the focus), mouse and wheel on the canvas, touches, and gamepads read from the Gamepad API once a frame.
// Positions are drawing-buffer pixels with the origin at the bottom-left, y up, as on the desktop; the page's
// CSS pixels are scaled by the canvas's buffer-to-element ratio (high-DPI screens included). Events arrive from
// the page's event loop between frames; the input update applies them at the start of the next frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input/InputSystem.h"

namespace sky {

class Gamepad;
class Keyboard;
class Mouse;
class Touchscreen;

class Html5InputBackend {
 public:
  // Listens on the canvas named by `canvasSelector` ("#canvas") and on the window for keys.
  explicit Html5InputBackend(std::string canvasSelector, InputSystem& system = InputSystem::Main());
  ~Html5InputBackend();
  Html5InputBackend(const Html5InputBackend&) = delete;
  Html5InputBackend& operator=(const Html5InputBackend&) = delete;

  // Drawing-buffer size and the canvas's size in CSS pixels, for the conversion of event positions.
  void SetCanvasSize(int bufferWidth, int bufferHeight, double cssWidth, double cssHeight);
  // Once a frame, before the engine's step: reads the gamepads' buttons and sticks.
  void Update();
  // The page lost the focus or was hidden: held keys and buttons are let go, as their releases go elsewhere.
  void ReleaseAll();

  Keyboard& keyboard() const { return *keyboard_; }
  Mouse& mouse() const { return *mouse_; }

  // Entry points of the html5 callbacks (public so the C callbacks can reach them).
  bool OnKey(const char* code, bool down, bool repeat);
  bool OnMouseButton(int button, bool down, double x, double y);
  bool OnMouseMove(double x, double y, double dx, double dy);
  bool OnWheel(double dx, double dy);
  void OnTouch(int identifier, int phase, double x, double y);

 private:
  struct Pad {
    long index;
    Gamepad* device;
    bool pressed[16];
    Vector2 left, right;
    float leftTrigger, rightTrigger;
  };
  struct Finger {
    long identifier;
    int touchId;
  };
  Vector2 ToPixels(double cssX, double cssY) const;
  void ConnectPad(long index, const char* id);
  void DisconnectPad(long index);

  std::string canvas_;
  InputSystem* system_;
  Keyboard* keyboard_ = nullptr;
  Mouse* mouse_ = nullptr;
  Touchscreen* touchscreen_ = nullptr;
  std::vector<Pad> pads_;
  std::vector<Finger> fingers_;
  int nextTouchId_ = 1;
  float bufferW_ = 1, bufferH_ = 1;
  float scaleX_ = 1, scaleY_ = 1;
  bool gamepadsAvailable_ = false;
};

}  // namespace sky
