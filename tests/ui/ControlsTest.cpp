// Toggles and toggle groups, sliders, and the on-screen joysticks and fire button that feed the game's input
// actions, driven by mouse and touch through the event system.
#include "UiTestSupport.h"
#include "game/player/NimbrelSkyvane.h"

namespace sky {

// The game's own definition, the richest one there is to exercise the input system with.
using skyvane::NimbrelSkyvane;

namespace {

using test::Near;

class ControlsTest : public test::UiTest {
 protected:
  Toggle* MakeToggle(const std::string& name, GameObject* parent, Vector2 pos, ToggleGroup* group, bool on) {
    Image* box = MakeImage(name, parent, pos, {80, 80});
    Image* check = MakeImage(name + "/check", box->gameObject(), {}, {60, 60});
    auto* t = box->gameObject()->AddComponent<Toggle>();
    t->graphic.Reset(check);
    t->toggleTransition = Toggle::ToggleTransition::None;
    t->SetIsOnWithoutNotify(on);
    if (group) t->set_group(group);
    return t;
  }
};

TEST_F(ControlsTest, ToggleGroupKeepsExactlyOneOn) {
  GameObject* canvas = MakeCanvas();
  auto* group = MakeRect("tabs", canvas, {}, {10, 10})->AddComponent<ToggleGroup>();
  Toggle* endless = MakeToggle("Endless", canvas, {-200, 0}, group, true);
  Toggle* race = MakeToggle("Race", canvas, {200, 0}, group, false);
  std::vector<std::string> changes;
  endless->onValueChanged.AddListener([&](bool on) { changes.push_back(std::string("endless ") + (on ? "on" : "off")); });
  race->onValueChanged.AddListener([&](bool on) { changes.push_back(std::string("race ") + (on ? "on" : "off")); });
  Step();

  Click(CentreOf(race));
  EXPECT_TRUE(race->isOn());
  EXPECT_FALSE(endless->isOn());
  EXPECT_EQ(changes, (std::vector<std::string>{"endless off", "race on"}));
  // The check mark shows the state.
  EXPECT_FLOAT_EQ(race->graphic->tintColor().a, 1);
  EXPECT_FLOAT_EQ(endless->graphic->tintColor().a, 0);
  // Clicking the one that is on cannot leave the group empty.
  Click(CentreOf(race));
  EXPECT_TRUE(race->isOn());
  group->allowSwitchOff = true;
  Click(CentreOf(race));
  EXPECT_FALSE(race->isOn());
  EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(ControlsTest, SliderFollowsThePointerAndStepsWithTheKeyboard) {
  GameObject* canvas = MakeCanvas();
  GameObject* slider = MakeRect("Volume", canvas, {0, 0}, {400, 40});
  GameObject* fillArea = MakeRect("Fill Area", slider, {}, {0, 0});
  Rt(fillArea)->set_anchorMin({0, 0});
  Rt(fillArea)->set_anchorMax({1, 1});
  Image* fill = MakeImage("Fill", fillArea, {}, {0, 0});
  GameObject* handleArea = MakeRect("Handle Area", slider, {}, {0, 0});
  Rt(handleArea)->set_anchorMin({0, 0});
  Rt(handleArea)->set_anchorMax({1, 1});
  Image* handle = MakeImage("Handle", handleArea, {}, {20, 0});
  MakeImage("Background", slider, {}, {400, 40})->transform()->SetAsFirstSibling();
  auto* s = slider->AddComponent<Slider>();
  s->fillRect.Reset(Rt(fill));
  s->handleRect.Reset(Rt(handle));
  s->set_maxValue(10);
  s->set_wholeNumbers(true);
  std::vector<float> values;
  s->onValueChanged.AddListener([&](float v) { values.push_back(v); });
  Step();

  // A press 76% along jumps there, rounded to a whole number; the fill ends and the handle sits there.
  Click({960 - 200 + 0.76f * 400, 540});
  EXPECT_FLOAT_EQ(s->value(), 8);
  Vector3 corners[4];
  Rt(fill)->GetWorldCorners(corners);
  EXPECT_NEAR(corners[2].x, 760 + 320, 1e-2f);
  EXPECT_NEAR(CentreOf(handle).x, 760 + 320, 1e-2f);
  // Dragging to the far left and beyond stops at the minimum.
  MouseDown();
  MouseTo({100, 540});
  MouseUp();
  EXPECT_FLOAT_EQ(s->value(), 0);
  // Selected after the click: right steps by one.
  Key(Key::RightArrow);
  EXPECT_FLOAT_EQ(s->value(), 1);
  EXPECT_EQ(values, (std::vector<float>{8, 0, 1}));
}

class JoystickTest : public ControlsTest {
 protected:
  JoystickTest() { controls.Player.Enable(); }
  // A 200-wide background with a 60-wide handle in it.
  template <class J>
  J* MakeStick(GameObject* parent, Vector2 pos) {
    Image* bg = MakeImage("Background", parent, pos, {200, 200});
    Image* knob = MakeImage("Handle", bg->gameObject(), {}, {60, 60});
    J* j = bg->gameObject()->template AddComponent<J>();
    j->background.Reset(Rt(bg));
    j->handle.Reset(Rt(knob));
    return j;
  }
  Vector2 Move() { return controls.Player.Move.ReadValue<Vector2>(); }
  NimbrelSkyvane controls;
};

TEST_F(JoystickTest, DraggingTheFixedStickMovesThePlayer) {
  GameObject* canvas = MakeCanvas();
  canvas->GetComponent<CanvasScaler>()->matchWidthOrHeight = 1;
  Screen::SetSize(960, 540);  // half the reference: the 200-unit stick is 100 pixels wide on screen
  auto* stick = MakeStick<FixedJoystick>(canvas, {-600, -300});
  stick->deadZone = 0.2f;
  Step();
  Vector2 centre = CentreOf(stick);
  EXPECT_TRUE(Near(centre, {480 - 300, 270 - 150}));

  input.BeginTouch(1, centre + Vector2(25, 0));  // half the radius: half deflection at once
  Step();
  Step();  // the feed's value reaches the action in the next input update
  EXPECT_TRUE(Near(Move(), {0.5f, 0}));
  EXPECT_TRUE(Near(Rt(stick->handle.Get())->anchoredPosition(), {50, 0}));
  input.MoveTouch(1, centre + Vector2(0, -5));  // inside the dead zone
  Step(2);
  EXPECT_TRUE(Near(Move(), {0, 0}));
  input.MoveTouch(1, centre + Vector2(-300, 300));  // far outside: full deflection, handle at the rim
  Step(2);
  EXPECT_TRUE(Near(Move(), {-0.70710678f, 0.70710678f}));
  EXPECT_NEAR(Rt(stick->handle.Get())->anchoredPosition().magnitude(), 100, 1e-2f);
  input.EndTouch(1, centre + Vector2(-300, 300));
  Step(2);
  EXPECT_TRUE(Near(Move(), {0, 0}));
  EXPECT_TRUE(Near(Rt(stick->handle.Get())->anchoredPosition(), {0, 0}));

  // A disabled stick feeds nothing.
  stick->set_enabled(false);
  input.BeginTouch(2, centre + Vector2(50, 0));
  Step(2);
  EXPECT_TRUE(Near(Move(), {0, 0}));
  input.EndTouch(2, centre);
  Step();
}

TEST_F(JoystickTest, FloatingStickAppearsUnderTheFingerAndSteersFromThere) {
  GameObject* canvas = MakeCanvas();
  // The touch zone covers the left half of the screen; the stick's picture lives inside it.
  Image* zone = MakeImage("Zone", canvas, {-480, 0}, {960, 1080}, Color(1, 1, 1, 0));
  Image* bg = MakeImage("Background", zone->gameObject(), {}, {200, 200});
  Image* knob = MakeImage("Handle", bg->gameObject(), {}, {60, 60});
  auto* stick = zone->gameObject()->AddComponent<FloatingJoystick>();
  stick->background.Reset(Rt(bg));
  stick->handle.Reset(Rt(knob));
  Step(2);
  EXPECT_FALSE(bg->gameObject()->activeSelf());

  Vector2 press{300, 400};
  input.BeginTouch(7, press);
  Step(2);
  EXPECT_TRUE(bg->gameObject()->activeSelf());
  EXPECT_TRUE(Near(CentreOf(bg), press));
  EXPECT_TRUE(Near(Move(), {0, 0}));
  input.MoveTouch(7, press + Vector2(0, 60));
  Step(2);
  EXPECT_TRUE(Near(Move(), {0, 0.6f}));
  input.EndTouch(7, press + Vector2(0, 60));
  Step(2);
  EXPECT_FALSE(bg->gameObject()->activeSelf());
  EXPECT_TRUE(Near(Move(), {0, 0}));

  // Touches on the other half of the screen do not reach the stick.
  input.BeginTouch(8, {1500, 400});
  Step(2);
  EXPECT_FALSE(bg->gameObject()->activeSelf());
  input.EndTouch(8, {1500, 400});
  Step();
}

TEST_F(JoystickTest, FireButtonShootsWhileHeld) {
  GameObject* canvas = MakeCanvas();
  Image* fire = MakeImage("Fire", canvas, {700, -300}, {160, 160});
  fire->gameObject()->AddComponent<OnScreenButton>();
  int shots = 0;
  controls.Player.Shoot.performed.Add([&](const InputAction::CallbackContext&) { ++shots; });
  Step();
  input.BeginTouch(3, CentreOf(fire));
  Step(3);
  EXPECT_EQ(shots, 1);
  EXPECT_TRUE(controls.Player.Shoot.IsPressed());
  input.EndTouch(3, CentreOf(fire));
  Step(2);
  EXPECT_FALSE(controls.Player.Shoot.IsPressed());
  Tap(CentreOf(fire));
  Step();
  EXPECT_EQ(shots, 2);
}

}  // namespace
}  // namespace sky
