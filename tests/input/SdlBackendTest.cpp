// The SDL backend with real SDL: events built the way SDL delivers them, and virtual game controllers and
// joysticks attached through SDL's own virtual-joystick driver, read back through the game's definition.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>

#include "InputTestSupport.h"
#include "game/player/NimbrelSkyvane.h"
#include "platform/input/SdlInputBackend.h"

namespace sky {

// The game's own definition, the richest one there is to exercise the input system with.
using skyvane::NimbrelSkyvane;

namespace {

using testing::Near;

class SdlBackend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");  // no scanning for real pads on the test machine
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_Quit(); }

  void SetUp() override {
    backend.SetWindowSize(800, 600);
    c.Enable();
    Step();
  }
  // What the window app does each frame: hand every pending SDL event to the backend, then the input update.
  void Step() {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e)) backend.HandleEvent(e);
    clock.Update();
  }
  static SDL_Event Key(Uint32 type, SDL_Scancode code, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat;
    return e;
  }

  InputSystem system;
  InputTestDevices clock{system};
  SdlInputBackend backend{system};
  NimbrelSkyvane c{system};
};

TEST_F(SdlBackend, KeysMouseWheelAndFingersReachTheActions) {
  backend.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_W));
  backend.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_D));
  Step();
  EXPECT_TRUE(Near(c.Player.Move.ReadValue<Vector2>(), {0.70710678f, 0.70710678f}));
  backend.HandleEvent(Key(SDL_KEYUP, SDL_SCANCODE_W));
  backend.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_D, 1));  // auto-repeat changes nothing
  Step();
  EXPECT_TRUE(Near(c.Player.Move.ReadValue<Vector2>(), {1, 0}));

  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 100;
  motion.motion.y = 50;
  motion.motion.xrel = 4;
  motion.motion.yrel = 2;
  backend.HandleEvent(motion);
  Step();
  // Window y runs down, ours up.
  EXPECT_TRUE(Near(c.UI.Point.ReadValue<Vector2>(), {100, 550}));
  EXPECT_TRUE(Near(c.Player.Look.ReadValue<Vector2>(), {4, -2}));

  SDL_Event synthetic = motion;
  synthetic.motion.which = SDL_TOUCH_MOUSEID;  // SDL's mouse copy of a finger is not a second pointer
  synthetic.motion.x = 700;
  backend.HandleEvent(synthetic);
  Step();
  EXPECT_TRUE(Near(c.UI.Point.ReadValue<Vector2>(), {100, 550}));

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.preciseY = 1.0f;
  wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  backend.HandleEvent(wheel);
  Step();
  EXPECT_TRUE(Near(c.UI.ScrollWheel.ReadValue<Vector2>(), {0, 1}));

  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.touchId = 1;
  finger.tfinger.fingerId = 77;
  finger.tfinger.x = 0.25f;
  finger.tfinger.y = 0.25f;
  finger.tfinger.pressure = 1.0f;
  backend.HandleEvent(finger);
  Step();
  ASSERT_NE(backend.touchscreen(), nullptr);
  EXPECT_TRUE(Near(backend.touchscreen()->position().ReadValue<Vector2>(), {200, 450}));
  finger.type = SDL_FINGERUP;
  backend.HandleEvent(finger);
  Step();
  EXPECT_TRUE(c.Player.Jump.triggered()) << "a quick still finger is a tap";
}

TEST_F(SdlBackend, APressAndReleaseBetweenTwoFramesIsSeenAsAPressThenARelease) {
  // A touchpad tap or xdotool's click goes down and up before the next frame; a reader that looks once a
  // frame (the UI) must still see the press, then the release a frame later.
  SDL_Event down{}, up{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 10;
  down.button.y = 10;
  up = down;
  up.type = SDL_MOUSEBUTTONUP;
  SDL_Event fingerDown{}, fingerUp{};
  fingerDown.type = SDL_FINGERDOWN;
  fingerDown.tfinger.touchId = 1;
  fingerDown.tfinger.fingerId = 5;
  fingerDown.tfinger.x = fingerDown.tfinger.y = 0.5f;
  fingerUp = fingerDown;
  fingerUp.type = SDL_FINGERUP;
  struct Case {
    const char* what;
    SDL_Event press, release;
    std::function<const InputControl&()> control;
  };
  const Case cases[] = {
      {"mouse button", down, up, [this]() -> const InputControl& { return backend.mouse().leftButton(); }},
      {"key", Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN), Key(SDL_KEYUP, SDL_SCANCODE_RETURN),
       [this]() -> const InputControl& { return backend.keyboard().key(Key::Enter); }},
      {"finger", fingerDown, fingerUp,
       [this]() -> const InputControl& { return *backend.touchscreen()->touch(0).press; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    backend.HandleEvent(k.press);
    backend.HandleEvent(k.release);
    Step();
    EXPECT_TRUE(k.control().wasPressedThisFrame());
    Step();
    EXPECT_TRUE(k.control().wasReleasedThisFrame());
    EXPECT_FALSE(k.control().isPressed());
    Step();
    EXPECT_FALSE(k.control().wasPressedThisFrame() || k.control().wasReleasedThisFrame());
  }

  // Down, up and down again in one frame: each change gets a frame of its own, in order, and it ends down.
  backend.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_F));
  backend.HandleEvent(Key(SDL_KEYUP, SDL_SCANCODE_F));
  backend.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_F));
  const InputControl& f = backend.keyboard().key(Key::F);
  Step();
  EXPECT_TRUE(f.wasPressedThisFrame());
  Step();
  EXPECT_TRUE(f.wasReleasedThisFrame());
  Step();
  EXPECT_TRUE(f.wasPressedThisFrame());
  Step();
  EXPECT_TRUE(f.isPressed());
  EXPECT_EQ(system.queuedEventCount(), 0u);
}

TEST_F(SdlBackend, FocusLossReleasesHeldKeys) {
  backend.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_F));
  Step();
  ASSERT_TRUE(c.Player.Shoot.IsPressed());
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  backend.HandleEvent(focus);
  Step();
  EXPECT_FALSE(c.Player.Shoot.IsPressed());
  EXPECT_EQ(c.Player.Shoot.phase(), InputActionPhase::Waiting);
}

TEST_F(SdlBackend, VirtualGameControllerDrivesMoveAndJumpAndLeavesCleanly) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "Test Pad";
  int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  Step();
  ASSERT_EQ(backend.gamepadCount(), 1u);
  EXPECT_EQ(backend.joystickCount(), 0u) << "a game controller is not also a joystick";

  SDL_Joystick* joy = SDL_JoystickOpen(index);
  ASSERT_NE(joy, nullptr);
  // Full right on the left stick, and a small wobble inside the dead zone on the right one.
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, -32768);
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_RIGHTX, 2000);
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  SDL_JoystickUpdate();
  Step();
  EXPECT_TRUE(Near(c.Player.Move.ReadValue<Vector2>(), {0.70710678f, 0.70710678f}, 1e-3f)) << "SDL's y is inverted";
  EXPECT_FLOAT_EQ(c.Player.Jump.ReadValue<float>(), 1.0f);
  EXPECT_FALSE(c.Player.Look.IsInProgress());

  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickUpdate();
  Step();
  EXPECT_TRUE(c.UI.Submit.triggered());

  SDL_JoystickClose(joy);
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  Step();
  EXPECT_EQ(backend.gamepadCount(), 0u);
  EXPECT_TRUE(Near(c.Player.Move.ReadValue<Vector2>(), {0, 0})) << "an unplugged pad lets go";
}

TEST_F(SdlBackend, VirtualFlightStickFeedsTheJoystickBindings) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
  desc.naxes = 3;
  desc.nbuttons = 4;
  desc.nhats = 1;
  desc.name = "Test Stick";
  int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  Step();
  ASSERT_EQ(backend.joystickCount(), 1u);
  SDL_Joystick* joy = SDL_JoystickOpen(index);
  ASSERT_NE(joy, nullptr);
  SDL_JoystickSetVirtualAxis(joy, 1, -32768);  // pushed forward
  SDL_JoystickSetVirtualButton(joy, 0, 1);     // trigger
  SDL_JoystickSetVirtualHat(joy, 0, SDL_HAT_LEFT);
  SDL_JoystickUpdate();
  Step();
  EXPECT_TRUE(Near(c.Player.Move.ReadValue<Vector2>(), {0, 1}, 1e-3f));
  EXPECT_TRUE(c.Player.Jump.IsPressed());
  EXPECT_TRUE(Near(c.Player.Look.ReadValue<Vector2>(), {-1, 0}));
  SDL_JoystickClose(joy);
  SDL_JoystickDetachVirtual(index);
  Step();
  EXPECT_EQ(backend.joystickCount(), 0u);
}

}  // namespace
}  // namespace sky
