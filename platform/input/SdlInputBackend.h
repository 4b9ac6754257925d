// Turns SDL events into device changes: keyboard, mouse, touch fingers, game controllers (SDL_GameController)
// and other joysticks. The window app feeds it every SDL_Event; the input update then applies the changes at the
// start of the next frame. Positions are drawable pixels (the renderer's and Screen's units, also on high-DPI
// displays) with the origin at the bottom-left, y up. It starts SDL's game controller subsystem itself; SDL
// announces pads that are already plugged in with device-added events, so nothing is enumerated by hand.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/input/InputSystem.h"
#include "platform/input/StickDeadzone.h"

union SDL_Event;
struct _SDL_GameController;
struct _SDL_Joystick;

namespace sky {

class Gamepad;
class Joystick;
class Keyboard;
class Mouse;
class Touchscreen;

class SdlInputBackend {
 public:
  // Radial dead zone of physical sticks: inside the inner radius reads 0, past the outer one reads full.
  static constexpr float kStickDeadzoneMin = sky::kStickDeadzoneMin;
  static constexpr float kStickDeadzoneMax = sky::kStickDeadzoneMax;

  // Adds a keyboard and a mouse at once: a desktop window always has them.
  explicit SdlInputBackend(InputSystem& system = InputSystem::Main());
  // Closes pads and removes every device it added.
  ~SdlInputBackend();
  SdlInputBackend(const SdlInputBackend&) = delete;
  SdlInputBackend& operator=(const SdlInputBackend&) = delete;

  // Drawable size in pixels, used for events that name no window (the event's own window is asked otherwise).
  void SetWindowSize(int width, int height);
  // Returns true when the event was input this backend used.
  bool HandleEvent(const SDL_Event& event);

  Keyboard& keyboard() const { return *keyboard_; }
  Mouse& mouse() const { return *mouse_; }
  Touchscreen* touchscreen() const { return touchscreen_; }
  size_t gamepadCount() const { return pads_.size(); }
  size_t joystickCount() const { return sticks_.size(); }

 private:
  struct Pad {
    int32_t instanceId;
    _SDL_GameController* handle;
    Gamepad* device;
    float axes[6];
  };
  struct Stick {
    int32_t instanceId;
    _SDL_Joystick* handle;
    Joystick* device;
    float x, y;
  };
  struct Finger {
    int64_t fingerId;
    int touchId;
  };

  void OpenController(int deviceIndex);
  void OpenJoystick(int deviceIndex);
  void ClosePad(int32_t instanceId);
  void CloseStick(int32_t instanceId);
  Pad* FindPad(int32_t instanceId);
  Stick* FindStick(int32_t instanceId);
  void WriteStick(Pad& pad, int xAxis, int yAxis, bool left);
  void ReleaseAll();
  int TouchIdFor(int64_t fingerId, bool create);
  // Pixel size of the event's window and the factor from window points to pixels.
  struct Metrics {
    float width, height, scaleX, scaleY;
  };
  Metrics MetricsFor(uint32_t windowId) const;
  Vector2 PointToPixels(const Metrics& m, int x, int y) const;

  InputSystem* system_;
  Keyboard* keyboard_ = nullptr;
  Mouse* mouse_ = nullptr;
  Touchscreen* touchscreen_ = nullptr;
  std::vector<Pad> pads_;
  std::vector<Stick> sticks_;
  std::vector<Finger> fingers_;
  int nextTouchId_ = 1;
  int width_ = 1;
  int height_ = 1;
  bool controllersReady_ = false;
};

}  // namespace sky
