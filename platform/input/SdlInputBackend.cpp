/*
 * Translates SDL events into values queued on the input system's devices. HandleEvent is the way
 * in: it picks the device by event type, converts SDL's coordinates, axes and button codes, and
 * queues the result. Pads and joysticks are opened on their device-added events and found
 * afterwards by SDL instance id, while the touchscreen is created by the first finger event. SDL
 * reports a stick's axes one at a time, so the last value of each is kept per device and both go
 * through the dead zone together.
 */
#include "platform/input/SdlInputBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/input/Gamepad.h"
#include "platform/input/HeldControls.h"
#include "platform/input/Joystick.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/input/Touchscreen.h"
#include "platform/input/InputUpdateSystem.h"
#include "platform/input/StickDeadzone.h"

namespace sky {

namespace {

struct ScancodeKey {
  SDL_Scancode scancode;
  Key key;
};

// By position, like the key names: "w" is the key left of "e" whatever the keyboard's language.
constexpr ScancodeKey kScancodes[] = {
    {SDL_SCANCODE_SPACE, Key::Space}, {SDL_SCANCODE_RETURN, Key::Enter}, {SDL_SCANCODE_TAB, Key::Tab},
    {SDL_SCANCODE_GRAVE, Key::Backquote}, {SDL_SCANCODE_APOSTROPHE, Key::Quote},
    {SDL_SCANCODE_SEMICOLON, Key::Semicolon}, {SDL_SCANCODE_COMMA, Key::Comma}, {SDL_SCANCODE_PERIOD, Key::Period},
    {SDL_SCANCODE_SLASH, Key::Slash}, {SDL_SCANCODE_BACKSLASH, Key::Backslash},
    {SDL_SCANCODE_LEFTBRACKET, Key::LeftBracket}, {SDL_SCANCODE_RIGHTBRACKET, Key::RightBracket},
    {SDL_SCANCODE_MINUS, Key::Minus}, {SDL_SCANCODE_EQUALS, Key::Equals},
    {SDL_SCANCODE_LSHIFT, Key::LeftShift}, {SDL_SCANCODE_RSHIFT, Key::RightShift}, {SDL_SCANCODE_LALT, Key::LeftAlt},
    {SDL_SCANCODE_RALT, Key::RightAlt}, {SDL_SCANCODE_LCTRL, Key::LeftCtrl}, {SDL_SCANCODE_RCTRL, Key::RightCtrl},
    {SDL_SCANCODE_LGUI, Key::LeftMeta}, {SDL_SCANCODE_RGUI, Key::RightMeta},
    {SDL_SCANCODE_APPLICATION, Key::ContextMenu}, {SDL_SCANCODE_ESCAPE, Key::Escape},
    {SDL_SCANCODE_LEFT, Key::LeftArrow}, {SDL_SCANCODE_RIGHT, Key::RightArrow}, {SDL_SCANCODE_UP, Key::UpArrow},
    {SDL_SCANCODE_DOWN, Key::DownArrow}, {SDL_SCANCODE_BACKSPACE, Key::Backspace},
    {SDL_SCANCODE_PAGEDOWN, Key::PageDown}, {SDL_SCANCODE_PAGEUP, Key::PageUp}, {SDL_SCANCODE_HOME, Key::Home},
    {SDL_SCANCODE_END, Key::End}, {SDL_SCANCODE_INSERT, Key::Insert}, {SDL_SCANCODE_DELETE, Key::Delete},
    {SDL_SCANCODE_CAPSLOCK, Key::CapsLock}, {SDL_SCANCODE_NUMLOCKCLEAR, Key::NumLock},
    {SDL_SCANCODE_PRINTSCREEN, Key::PrintScreen}, {SDL_SCANCODE_SCROLLLOCK, Key::ScrollLock},
    {SDL_SCANCODE_PAUSE, Key::Pause}, {SDL_SCANCODE_KP_ENTER, Key::NumpadEnter},
    {SDL_SCANCODE_KP_DIVIDE, Key::NumpadDivide}, {SDL_SCANCODE_KP_MULTIPLY, Key::NumpadMultiply},
    {SDL_SCANCODE_KP_PLUS, Key::NumpadPlus}, {SDL_SCANCODE_KP_MINUS, Key::NumpadMinus},
    {SDL_SCANCODE_KP_PERIOD, Key::NumpadPeriod}, {SDL_SCANCODE_KP_EQUALS, Key::NumpadEquals},
    {SDL_SCANCODE_KP_0, Key::Numpad0}, {SDL_SCANCODE_KP_1, Key::Numpad1}, {SDL_SCANCODE_KP_2, Key::Numpad2},
    {SDL_SCANCODE_KP_3, Key::Numpad3}, {SDL_SCANCODE_KP_4, Key::Numpad4}, {SDL_SCANCODE_KP_5, Key::Numpad5},
    {SDL_SCANCODE_KP_6, Key::Numpad6}, {SDL_SCANCODE_KP_7, Key::Numpad7}, {SDL_SCANCODE_KP_8, Key::Numpad8},
    {SDL_SCANCODE_KP_9, Key::Numpad9},
};

// Letters, digits and F1 to F12 are mapped by offset, which needs Key to list them in SDL's order:
// SDL_SCANCODE_C is two past A, so it becomes Key::A + 2. Other keys are searched for in
// kScancodes; one found nowhere returns false and leaves `out` unset.
bool ToKey(SDL_Scancode sc, Key& out) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    out = static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
    return true;
  }
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) {  // SDL orders 1..9 then 0, as the key names do
    out = static_cast<Key>(static_cast<int>(Key::Digit1) + (sc - SDL_SCANCODE_1));
    return true;
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) {
    out = static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
    return true;
  }
  for (const ScancodeKey& entry : kScancodes) {
    if (entry.scancode == sc) {
      out = entry.key;
      return true;
    }
  }
  return false;
}

// The negative side of a 16-bit value is one step longer, so each side has its own divisor: -32768
// gives exactly -1 and 32767 exactly 1.
float AxisValue(int16_t raw) { return raw >= 0 ? raw / 32767.0f : raw / 32768.0f; }

// Face buttons go by position: SDL's A is the south button and its Y the north one. A button
// without a counterpart gives null, which HandleEvent reports as unused.
InputControl* PadButton(Gamepad& pad, uint8_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return &pad.buttonSouth();
    case SDL_CONTROLLER_BUTTON_B: return &pad.buttonEast();
    case SDL_CONTROLLER_BUTTON_X: return &pad.buttonWest();
    case SDL_CONTROLLER_BUTTON_Y: return &pad.buttonNorth();
    case SDL_CONTROLLER_BUTTON_BACK: return &pad.selectButton();
    case SDL_CONTROLLER_BUTTON_START: return &pad.startButton();
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return &pad.leftStickButton();
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return &pad.rightStickButton();
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return &pad.leftShoulder();
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return &pad.rightShoulder();
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return pad.dpad().FindChild("up");
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return pad.dpad().FindChild("down");
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return pad.dpad().FindChild("left");
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return pad.dpad().FindChild("right");
    default: return nullptr;
  }
}

}  // namespace

SdlInputBackend::SdlInputBackend(InputSystem& system) : system_(&system) {
  keyboard_ = &system_->AddDevice<Keyboard>();
  mouse_ = &system_->AddDevice<Mouse>();
  InputUpdateSystem::EnsureFor(system);
  // Reference-counted by SDL, so this is harmless when the app started the subsystem already.
  controllersReady_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  // Not fatal, since the keyboard and mouse are already added. The flag also keeps the destructor
  // from quitting a subsystem that this object did not start.
  if (!controllersReady_) Log::Warning(fmt::format("Input: no game controller support: {}", SDL_GetError()));
}

// Handles are closed before the subsystem is quit, as SDL must still be running to close them.
// ClosePad and CloseStick erase the entry they are given, which is what ends the two loops.
SdlInputBackend::~SdlInputBackend() {
  while (!pads_.empty()) ClosePad(pads_.back().instanceId);
  while (!sticks_.empty()) CloseStick(sticks_.back().instanceId);
  if (touchscreen_ != nullptr) system_->RemoveDevice(*touchscreen_);
  system_->RemoveDevice(*mouse_);
  system_->RemoveDevice(*keyboard_);
  if (controllersReady_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// A window of 800x600 points and 1600x1200 pixels gives a scale of 2 on both axes. Id 0, an
// unknown window or one with an empty size falls back to the size from SetWindowSize at scale 1.
SdlInputBackend::Metrics SdlInputBackend::MetricsFor(uint32_t windowId) const {
  if (SDL_Window* window = windowId != 0 ? SDL_GetWindowFromID(windowId) : nullptr) {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    if (w > 0 && h > 0 && pw > 0 && ph > 0) {
      return {static_cast<float>(pw), static_cast<float>(ph), static_cast<float>(pw) / static_cast<float>(w),
              static_cast<float>(ph) / static_cast<float>(h)};
    }
  }
  return {static_cast<float>(width_), static_cast<float>(height_), 1.0f, 1.0f};
}

// SDL counts y from the top, so the scaled y is taken from the height: at scale 2 and height 1200,
// point (100, 50) becomes (200, 1100).
Vector2 SdlInputBackend::PointToPixels(const Metrics& m, int x, int y) const {
  return {static_cast<float>(x) * m.scaleX, m.height - static_cast<float>(y) * m.scaleY};
}

void SdlInputBackend::SetWindowSize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
}

// The result points into pads_, so it must not be kept across OpenController or ClosePad, which
// change the vector.
SdlInputBackend::Pad* SdlInputBackend::FindPad(int32_t instanceId) {
  for (Pad& p : pads_) {
    if (p.instanceId == instanceId) return &p;
  }
  return nullptr;
}

SdlInputBackend::Stick* SdlInputBackend::FindStick(int32_t instanceId) {
  for (Stick& s : sticks_) {
    if (s.instanceId == instanceId) return &s;
  }
  return nullptr;
}

// The device index is only good for opening; the entry is stored under the instance id, which
// later events carry.
void SdlInputBackend::OpenController(int deviceIndex) {
  SDL_GameController* handle = SDL_GameControllerOpen(deviceIndex);
  if (handle == nullptr) {
    Log::Warning(fmt::format("Input: game controller {} could not be opened: {}", deviceIndex, SDL_GetError()));
    return;
  }
  int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle));
  if (FindPad(id) != nullptr) {  // SDL may announce a pad twice (at start-up and on hot-plug)
    // SDL counts opens of the same controller, so this drops only the extra reference and the
    // first handle stays usable.
    SDL_GameControllerClose(handle);
    return;
  }
  const char* name = SDL_GameControllerName(handle);
  Gamepad& pad = system_->AddDevice<Gamepad>();
  pads_.push_back({id, handle, &pad, {0, 0, 0, 0, 0, 0}});
  Log::Info(fmt::format("Input: gamepad '{}' connected as {}", name != nullptr ? name : "?", pad.name()));
}

// SDL announces game controllers as joysticks too; without the first check one pad would become
// two devices.
void SdlInputBackend::OpenJoystick(int deviceIndex) {
  if (SDL_IsGameController(deviceIndex)) return;  // handled as a gamepad
  SDL_Joystick* handle = SDL_JoystickOpen(deviceIndex);
  if (handle == nullptr) {
    Log::Warning(fmt::format("Input: joystick {} could not be opened: {}", deviceIndex, SDL_GetError()));
    return;
  }
  int32_t id = SDL_JoystickInstanceID(handle);
  if (FindStick(id) != nullptr) {
    SDL_JoystickClose(handle);
    return;
  }
  const char* name = SDL_JoystickName(handle);
  Joystick& stick = system_->AddDevice<Joystick>();
  sticks_.push_back({id, handle, &stick, 0, 0});
  Log::Info(fmt::format("Input: joystick '{}' connected as {}", name != nullptr ? name : "?", stick.name()));
}

// An id that was never opened is ignored. The entry is copied before the erase because its device
// and handle are still needed afterwards.
void SdlInputBackend::ClosePad(int32_t instanceId) {
  auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.instanceId == instanceId; });
  if (it == pads_.end()) return;
  Pad pad = *it;
  pads_.erase(it);
  Log::Info(fmt::format("Input: gamepad {} disconnected", pad.device->name()));
  system_->RemoveDevice(*pad.device);
  SDL_GameControllerClose(pad.handle);
}

// Takes the same steps as ClosePad. Unplugging a game controller also sends a joystick removal,
// which finds no entry here.
void SdlInputBackend::CloseStick(int32_t instanceId) {
  auto it = std::find_if(sticks_.begin(), sticks_.end(), [&](const Stick& s) { return s.instanceId == instanceId; });
  if (it == sticks_.end()) return;
  Stick stick = *it;
  sticks_.erase(it);
  Log::Info(fmt::format("Input: joystick {} disconnected", stick.device->name()));
  system_->RemoveDevice(*stick.device);
  SDL_JoystickClose(stick.handle);
}

// Both axes go in together because the dead zone works on the stick's length: (0.1, 0) reads as
// rest, while (0.525, 0) gives (0.525 - 0.125) / 0.8 = 0.5.
void SdlInputBackend::WriteStick(Pad& pad, int xAxis, int yAxis, bool left) {
  // SDL's y grows downwards; ours grows up.
  Vector2 v = RadialDeadzone({pad.axes[xAxis], -pad.axes[yAxis]});
  system_->QueueValue(left ? pad.device->leftStick() : pad.device->rightStick(), v);
}

void SdlInputBackend::ReleaseAll() {
  // Keys held while the window loses focus would otherwise stay down: their key-up goes to another window.
  ReleaseHeldControls(*system_, *keyboard_, *mouse_);
}

// Ids start at 1, which leaves 0 to mean a finger that is not known. With `create` set, a finger
// that is already listed keeps its id.
int SdlInputBackend::TouchIdFor(int64_t fingerId, bool create) {
  for (const Finger& f : fingers_) {
    if (f.fingerId == fingerId) return f.touchId;
  }
  if (!create) return 0;
  // Our own small ids: SDL finger ids are 64-bit and may repeat across touch devices.
  fingers_.push_back({fingerId, nextTouchId_});
  return nextTouchId_++;
}

bool SdlInputBackend::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat != 0) return true;  // auto-repeat is for text, not for controls
      Key key;
      if (!ToKey(e.key.keysym.scancode, key)) return false;
      system_->QueueValue(keyboard_->key(key), e.type == SDL_KEYDOWN ? 1.0f : 0.0f);
      return true;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;  // SDL's mouse copy of a finger
      Metrics m = MetricsFor(e.motion.windowID);
      system_->QueueValue(mouse_->position(), PointToPixels(m, e.motion.x, e.motion.y));
      // A movement has no origin to shift, so it is only scaled and its y negated: a yrel of 3 at
      // scale 2 becomes -6.
      system_->QueueValue(mouse_->delta(), Vector2{static_cast<float>(e.motion.xrel) * m.scaleX,
                                                   -static_cast<float>(e.motion.yrel) * m.scaleY});
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return false;
      InputControl* button = nullptr;
      switch (e.button.button) {
        case SDL_BUTTON_LEFT: button = &mouse_->leftButton(); break;
        case SDL_BUTTON_RIGHT: button = &mouse_->rightButton(); break;
        case SDL_BUTTON_MIDDLE: button = &mouse_->middleButton(); break;
        case SDL_BUTTON_X1: button = &mouse_->backButton(); break;
        case SDL_BUTTON_X2: button = &mouse_->forwardButton(); break;
        default: return false;
      }
      // The position is queued ahead of the button, so the press follows the pointer to where the
      // click happened even if no motion event came first.
      system_->QueueValue(mouse_->position(), PointToPixels(MetricsFor(e.button.windowID), e.button.x, e.button.y));
      system_->QueueValue(*button, e.type == SDL_MOUSEBUTTONDOWN ? 1.0f : 0.0f);
      return true;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
      // SDL reverses the wheel values when the system's scrolling is flipped; the sign turns them
      // back.
      float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      system_->QueueValue(mouse_->scroll(), Vector2{e.wheel.preciseX * sign, e.wheel.preciseY * sign});
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;  // SDL's finger copy of the mouse
      // Created on demand, so touchscreen() stays null until a finger event arrives.
      if (touchscreen_ == nullptr) touchscreen_ = &system_->AddDevice<Touchscreen>();
      int id = TouchIdFor(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (id == 0) return true;  // motion of a finger that went down before we saw it
      TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                         : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                  : TouchPhase::Moved;
      Metrics m = MetricsFor(e.tfinger.windowID);
      // SDL gives finger positions as fractions of the window with y from the top: (0.25, 0.25) in
      // a 1600x1200 window becomes (400, 900).
      Vector2 position{e.tfinger.x * m.width, (1.0f - e.tfinger.y) * m.height};
      system_->QueueTouch(*touchscreen_, id, phase, position, e.tfinger.pressure);
      if (e.type == SDL_FINGERUP) {
        // Dropped only once the lift is queued under its id; the finger's next press then gets a
        // new one.
        std::erase_if(fingers_, [&](const Finger& f) { return f.fingerId == e.tfinger.fingerId; });
      }
      return true;
    }
    // `which` is a device index in the added events but an instance id in the removed ones, so the
    // open and close methods take different numbers.
    case SDL_CONTROLLERDEVICEADDED: OpenController(e.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED: ClosePad(e.cdevice.which); return true;
    case SDL_CONTROLLERAXISMOTION: {
      Pad* pad = FindPad(e.caxis.which);
      // The stored axes have six entries, so a higher number must be turned away before it is used
      // as an index.
      if (pad == nullptr || e.caxis.axis >= 6) return false;
      pad->axes[e.caxis.axis] = AxisValue(e.caxis.value);
      switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
        case SDL_CONTROLLER_AXIS_LEFTY:
          WriteStick(*pad, SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, true);
          break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
        case SDL_CONTROLLER_AXIS_RIGHTY:
          WriteStick(*pad, SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY, false);
          break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
          // Triggers skip the radial dead zone, and the clamp cuts off negative readings.
          system_->QueueValue(pad->device->leftTrigger(), Mathf::Clamp01(pad->axes[e.caxis.axis]));
          break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
          system_->QueueValue(pad->device->rightTrigger(), Mathf::Clamp01(pad->axes[e.caxis.axis]));
          break;
        default: break;
      }
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* pad = FindPad(e.cbutton.which);
      InputControl* button = pad != nullptr ? PadButton(*pad->device, e.cbutton.button) : nullptr;
      if (button == nullptr) return false;
      system_->QueueValue(*button, e.type == SDL_CONTROLLERBUTTONDOWN ? 1.0f : 0.0f);
      return true;
    }
    case SDL_JOYDEVICEADDED: OpenJoystick(e.jdevice.which); return true;
    case SDL_JOYDEVICEREMOVED: CloseStick(e.jdevice.which); return true;
    case SDL_JOYAXISMOTION: {
      Stick* stick = FindStick(e.jaxis.which);
      // A game controller's joystick events end here, because it has no entry in sticks_; its
      // input comes through the controller events instead.
      if (stick == nullptr) return false;
      float v = AxisValue(e.jaxis.value);
      if (e.jaxis.axis == 0) stick->x = v;
      // Negated as it is stored, unlike a pad's y, which is stored as SDL gives it and negated in
      // WriteStick.
      if (e.jaxis.axis == 1) stick->y = -v;
      if (e.jaxis.axis <= 1) {
        system_->QueueValue(stick->device->stick(), RadialDeadzone({stick->x, stick->y}));
      } else if (e.jaxis.axis == 2) {
        system_->QueueValue(stick->device->twist(), v);
      }
      return true;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
      Stick* stick = FindStick(e.jbutton.which);
      // SDL counts buttons from 0 and the device is asked from 1, so SDL's button 0 is button 1
      // here.
      InputControl* button = stick != nullptr ? stick->device->button(e.jbutton.button + 1) : nullptr;
      if (button == nullptr) return false;
      system_->QueueValue(*button, e.type == SDL_JOYBUTTONDOWN ? 1.0f : 0.0f);
      return true;
    }
    case SDL_JOYHATMOTION: {
      Stick* stick = FindStick(e.jhat.which);
      if (stick == nullptr || e.jhat.hat != 0) return false;
      // The hat value is a bit mask, so a diagonal sets two bits: right and up give (1, 1). A
      // centred hat has none and gives (0, 0), which brings the control back to rest.
      Vector2 v{(e.jhat.value & SDL_HAT_RIGHT) ? 1.0f : (e.jhat.value & SDL_HAT_LEFT) ? -1.0f : 0.0f,
                (e.jhat.value & SDL_HAT_UP) ? 1.0f : (e.jhat.value & SDL_HAT_DOWN) ? -1.0f : 0.0f};
      system_->QueueValue(stick->device->hat(), v);
      return true;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        ReleaseAll();
      }
      // Focus loss is acted on above but still returned as unused, since it is not input.
      return false;
    default: return false;
  }
}

}  // namespace sky
