/*
 * Feeds browser input into an InputSystem. The constructor adds a keyboard and a mouse and
 * registers Emscripten callbacks that carry this object as user data; the callbacks pass events to
 * the On... methods, which convert them and queue values on device controls. Gamepads are polled
 * in Update instead, with the last values kept per pad so that only changes are queued. Pointer
 * positions go through ToPixels, which depends on the scales set by SetCanvasSize. The destructor
 * unregisters the callbacks before it removes the devices.
 */
#include "platform/input/Html5InputBackend.h"

#include <emscripten/html5.h>

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/input/DomKeyCodes.h"
#include "platform/input/Gamepad.h"
#include "platform/input/HeldControls.h"
#include "platform/input/InputUpdateSystem.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/input/StickDeadzone.h"
#include "platform/input/Touchscreen.h"

namespace sky {

namespace {

// The callbacks are plain functions, so the object reaches them as the void* given at
// registration. It must stay at that address until the destructor has unregistered them.
Html5InputBackend* Self(void* user) { return static_cast<Html5InputBackend*>(user); }

// A true result makes Emscripten prevent the browser's default action, so the return values of the
// On... methods decide what the page still does with an event.
EM_BOOL KeyCallback(int type, const EmscriptenKeyboardEvent* e, void* user) {
  return Self(user)->OnKey(e->code, type == EMSCRIPTEN_EVENT_KEYDOWN, e->repeat) ? EM_TRUE : EM_FALSE;
}

EM_BOOL MouseButtonCallback(int type, const EmscriptenMouseEvent* e, void* user) {
  return Self(user)->OnMouseButton(e->button, type == EMSCRIPTEN_EVENT_MOUSEDOWN, e->targetX, e->targetY);
}

EM_BOOL MouseMoveCallback(int, const EmscriptenMouseEvent* e, void* user) {
  return Self(user)->OnMouseMove(e->targetX, e->targetY, e->movementX, e->movementY);
}

EM_BOOL WheelCallback(int, const EmscriptenWheelEvent* e, void* user) {
  // Lines and pages become the desktop's wheel steps; pixel deltas (touchpads) are scaled to about one step
  // per notch of a mouse wheel.
  double scale = e->deltaMode == DOM_DELTA_PIXEL ? 1.0 / 100.0 : e->deltaMode == DOM_DELTA_LINE ? 1.0 / 3.0 : 1.0;
  // The browser's deltaY grows downwards, hence the minus: 100 pixels, 3 lines or 1 page down each
  // become -1.
  return Self(user)->OnWheel(e->deltaX * scale, -e->deltaY * scale);
}

EM_BOOL TouchCallback(int type, const EmscriptenTouchEvent* e, void* user) {
  // The phases are 0 for start, 1 for move and 2 for both end and cancel, as OnTouch expects them.
  const int phase = type == EMSCRIPTEN_EVENT_TOUCHSTART ? 0 : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? 1 : 2;
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    // The event also lists fingers that did not change; without this test, lifting one finger
    // would end the others too.
    if (t.isChanged) Self(user)->OnTouch(static_cast<int>(t.identifier), phase, t.targetX, t.targetY);
  }
  // The page must not turn a touch on the game into a scroll, a zoom or a copy of it as mouse events.
  return EM_TRUE;
}

EM_BOOL BlurCallback(int, const EmscriptenFocusEvent*, void* user) {
  Self(user)->ReleaseAll();
  return EM_FALSE;
}

// Relies on F1 to F12 being consecutive, as DomCodeToKey does.
bool IsFunctionKey(Key key) { return key >= Key::F1 && key <= Key::F12; }

// Maps the browser's button number to a control. The result is null for the triggers (6 and 7) and
// for numbers past the last d-pad button, and the caller has to skip it.
InputControl* PadButton(Gamepad& pad, int index) {
  switch (static_cast<StandardPadButton>(index)) {
    case StandardPadButton::South: return &pad.buttonSouth();
    case StandardPadButton::East: return &pad.buttonEast();
    case StandardPadButton::West: return &pad.buttonWest();
    case StandardPadButton::North: return &pad.buttonNorth();
    case StandardPadButton::LeftShoulder: return &pad.leftShoulder();
    case StandardPadButton::RightShoulder: return &pad.rightShoulder();
    case StandardPadButton::Select: return &pad.selectButton();
    case StandardPadButton::Start: return &pad.startButton();
    case StandardPadButton::LeftStick: return &pad.leftStickButton();
    case StandardPadButton::RightStick: return &pad.rightStickButton();
    case StandardPadButton::DpadUp: return pad.dpad().FindChild("up");
    case StandardPadButton::DpadDown: return pad.dpad().FindChild("down");
    case StandardPadButton::DpadLeft: return pad.dpad().FindChild("left");
    case StandardPadButton::DpadRight: return pad.dpad().FindChild("right");
    default: return nullptr;  // the triggers are analog and read as axes
  }
}

}  // namespace

Html5InputBackend::Html5InputBackend(std::string canvasSelector, InputSystem& system)
    : canvas_(std::move(canvasSelector)), system_(&system) {
  // Both devices must exist before the callbacks are registered, since the handlers use them
  // unchecked. The touchscreen waits for a first touch and gamepads wait for Update.
  keyboard_ = &system_->AddDevice<Keyboard>();
  mouse_ = &system_->AddDevice<Mouse>();
  InputUpdateSystem::EnsureFor(system);
  const char* canvas = canvas_.c_str();
  // Keys are heard on the window because a canvas gets key events only while it has the focus.
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &KeyCallback);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &KeyCallback);
  emscripten_set_mousedown_callback(canvas, this, EM_TRUE, &MouseButtonCallback);
  // Releases are heard on the whole window: a drag that ends outside the canvas still lets go.
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &MouseButtonCallback);
  emscripten_set_mousemove_callback(canvas, this, EM_TRUE, &MouseMoveCallback);
  emscripten_set_wheel_callback(canvas, this, EM_TRUE, &WheelCallback);
  emscripten_set_touchstart_callback(canvas, this, EM_TRUE, &TouchCallback);
  emscripten_set_touchmove_callback(canvas, this, EM_TRUE, &TouchCallback);
  emscripten_set_touchend_callback(canvas, this, EM_TRUE, &TouchCallback);
  emscripten_set_touchcancel_callback(canvas, this, EM_TRUE, &TouchCallback);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &BlurCallback);
  // Sampling needs the Gamepad API; a browser without it has keyboard, mouse and touch only.
  gamepadsAvailable_ = emscripten_sample_gamepad_data() == EMSCRIPTEN_RESULT_SUCCESS;
}

Html5InputBackend::~Html5InputBackend() {
  const char* canvas = canvas_.c_str();
  // A null callback removes the handler. Targets must match those in the constructor, or a handler
  // would stay behind with a pointer to a destroyed object.
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousedown_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousemove_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_wheel_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchstart_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchmove_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchend_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchcancel_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  while (!pads_.empty()) DisconnectPad(pads_.back().index);
  // Null if no touch ever arrived.
  if (touchscreen_ != nullptr) system_->RemoveDevice(*touchscreen_);
  system_->RemoveDevice(*mouse_);
  system_->RemoveDevice(*keyboard_);
}

// Events come in CSS pixels while the game works in buffer pixels: a 1600x1200 buffer shown at
// 800x600 gives scales of 2. A CSS size of zero falls back to 1 instead of dividing by zero.
void Html5InputBackend::SetCanvasSize(int bufferWidth, int bufferHeight, double cssWidth, double cssHeight) {
  bufferW_ = static_cast<float>(std::max(bufferWidth, 1));
  bufferH_ = static_cast<float>(std::max(bufferHeight, 1));
  scaleX_ = cssWidth > 0 ? bufferW_ / static_cast<float>(cssWidth) : 1.0f;
  scaleY_ = cssHeight > 0 ? bufferH_ / static_cast<float>(cssHeight) : 1.0f;
}

// Moves the origin from the top left to the bottom left. With a buffer height of 1200 and scales
// of 2, (100, 50) becomes (200, 1100). Nothing is clamped, so points off the canvas give values
// outside the buffer.
Vector2 Html5InputBackend::ToPixels(double cssX, double cssY) const {
  return {static_cast<float>(cssX) * scaleX_, bufferH_ - static_cast<float>(cssY) * scaleY_};
}

bool Html5InputBackend::OnKey(const char* code, bool down, bool repeat) {
  Key key;
  // A code without a key queues nothing and is left to the browser.
  if (!DomCodeToKey(code, key)) return false;
  // Auto-repeat of a held key queues nothing new, but the event is still kept from the page below.
  if (!repeat) system_->QueueValue(keyboard_->key(key), down ? 1.0f : 0.0f);
  // The game's keys must not scroll the page or move the browser's focus; the function keys stay the
  // browser's (reload, full screen, developer tools).
  return !IsFunctionKey(key);
}

// A press queues its position ahead of the button, so that the button goes down where the click
// happened.
bool Html5InputBackend::OnMouseButton(int button, bool down, double x, double y) {
  InputControl* control = nullptr;
  // The browser numbers the middle button 1 and the right button 2.
  switch (button) {
    case 0: control = &mouse_->leftButton(); break;
    case 1: control = &mouse_->middleButton(); break;
    case 2: control = &mouse_->rightButton(); break;
    case 3: control = &mouse_->backButton(); break;
    case 4: control = &mouse_->forwardButton(); break;
    default: return false;
  }
  // A release heard outside the canvas carries the page's position, not one on the canvas: only presses move
  // the pointer.
  if (down) system_->QueueValue(mouse_->position(), ToPixels(x, y));
  system_->QueueValue(*control, down ? 1.0f : 0.0f);
  // Presses are heard on the canvas only and are consumed; a release may belong to another part of
  // the page, so the browser keeps it.
  return down;
}

bool Html5InputBackend::OnMouseMove(double x, double y, double dx, double dy) {
  system_->QueueValue(mouse_->position(), ToPixels(x, y));
  // A movement is a difference, so y only changes sign and needs no buffer height: at scales of 2,
  // (5, 3) becomes (10, -6).
  system_->QueueValue(mouse_->delta(), Vector2{static_cast<float>(dx) * scaleX_, -static_cast<float>(dy) * scaleY_});
  return false;
}

bool Html5InputBackend::OnWheel(double dx, double dy) {
  system_->QueueValue(mouse_->scroll(), Vector2{static_cast<float>(dx), static_cast<float>(dy)});
  // Consumed, so that the page does not scroll along with the game.
  return true;
}

void Html5InputBackend::OnTouch(int identifier, int phase, double x, double y) {
  // Created on the first touch, so that a page that never gets one has no touchscreen device.
  if (touchscreen_ == nullptr) touchscreen_ = &system_->AddDevice<Touchscreen>();
  auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.identifier == identifier; });
  if (it == fingers_.end()) {
    if (phase != 0) return;  // a finger that went down before the game listened
    // The browser may reuse an identifier once its finger is up, so each new touch gets a number
    // of its own: two taps that both arrive as identifier 0 are queued under different ids.
    fingers_.push_back({identifier, nextTouchId_++});
    // push_back may have moved the elements, so the iterator is taken anew.
    it = fingers_.end() - 1;
  }
  const TouchPhase touchPhase = phase == 0 ? TouchPhase::Began : phase == 1 ? TouchPhase::Moved : TouchPhase::Ended;
  system_->QueueTouch(*touchscreen_, it->touchId, touchPhase, ToPixels(x, y), 1.0f);
  // Erased only after queueing, which still reads the touchId. The next touch with this identifier
  // then counts as new.
  if (phase == 2) fingers_.erase(it);
}

// Covers keyboard and mouse only; fingers are left to their end and cancel events and pads to
// polling.
void Html5InputBackend::ReleaseAll() {
  ReleaseHeldControls(*system_, *keyboard_, *mouse_);
}

void Html5InputBackend::ConnectPad(long index, const char* id) {
  Gamepad& pad = system_->AddDevice<Gamepad>();
  // The remembered state starts as all released and centred, so a button already held on
  // connection differs from it and is queued in the same Update.
  pads_.push_back({index, &pad, {}, {}, {}, 0.0f, 0.0f});
  Log::Info(fmt::format("Input: gamepad '{}' connected as {}", id, pad.name()));
}

void Html5InputBackend::DisconnectPad(long index) {
  auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.index == index; });
  if (it == pads_.end()) return;
  // The name is read before RemoveDevice, while the device is still there.
  Log::Info(fmt::format("Input: gamepad {} disconnected", it->device->name()));
  system_->RemoveDevice(*it->device);
  // The destructor's loop over pads_ ends only because the entry is erased here.
  pads_.erase(it);
}

void Html5InputBackend::Update() {
  // Sampling takes the snapshot that the count and status calls below read, so it has to come
  // first in each update.
  if (!gamepadsAvailable_ || emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
  const int count = emscripten_get_num_gamepads();
  for (int i = 0; i < count; ++i) {
    EmscriptenGamepadEvent state;
    const bool present = emscripten_get_gamepad_status(i, &state) == EMSCRIPTEN_RESULT_SUCCESS && state.connected;
    auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.index == i; });
    if (!present) {
      // The slot is empty but still has a device, so the pad was unplugged since the last update.
      if (it != pads_.end()) DisconnectPad(i);
      continue;
    }
    // Only the standard layout says which button is which; another pad's buttons would be guesses.
    if (std::string_view(state.mapping) != "standard") continue;
    if (it == pads_.end()) {
      ConnectPad(i, state.id);
      // ConnectPad appended to pads_, which may have moved it, so the old iterator cannot be used.
      it = pads_.end() - 1;
    }
    Pad& pad = *it;
    // 16 is the number of buttons that StandardPadButton names; a pad may report fewer or more.
    for (int b = 0; b < std::min(state.numButtons, 16); ++b) {
      InputControl* control = PadButton(*pad.device, b);
      const bool down = state.digitalButton[b] != 0;
      // Skips the triggers, which have no control here, and buttons whose state has not changed.
      if (control == nullptr || down == pad.pressed[b]) continue;
      pad.pressed[b] = down;
      system_->QueueValue(*control, down ? 1.0f : 0.0f);
    }
    // An axis or button that the pad does not report reads as 0, which is centred or released.
    auto axis = [&](int a) { return a < state.numAxes ? static_cast<float>(state.axis[a]) : 0.0f; };
    auto analog = [&](int b) { return b < state.numButtons ? static_cast<float>(state.analogButton[b]) : 0.0f; };
    // The Gamepad API's y grows downwards; ours grows up. Only changes are queued, as SDL's events would be.
    auto stick = [&](InputControl& control, Vector2& last, Vector2 value) {
      if (value.x == last.x && value.y == last.y) return;
      last = value;
      system_->QueueValue(control, value);
    };
    auto trigger = [&](InputControl& control, float& last, float value) {
      if (value == last) return;
      last = value;
      system_->QueueValue(control, value);
    };
    // The dead zone is applied before the comparison, so noise that it flattens to the same value
    // queues nothing.
    stick(pad.device->leftStick(), pad.left, RadialDeadzone({axis(0), -axis(1)}));
    stick(pad.device->rightStick(), pad.right, RadialDeadzone({axis(2), -axis(3)}));
    // 6 and 7 are the trigger positions in StandardPadButton, which the button loop left out.
    trigger(pad.device->leftTrigger(), pad.leftTrigger, Mathf::Clamp01(analog(6)));
    trigger(pad.device->rightTrigger(), pad.rightTrigger, Mathf::Clamp01(analog(7)));
  }
}

}  // namespace sky
