// The "Nimbrel Skyvane" data file and its wrapper: they agree on every map, action, binding and scheme; every
// handler of the callback interfaces is reached through the definition's own bindings; malformed definition
// files fail with a line naming the file and the field.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "InputTestSupport.h"
#include "platform/core/Log.h"
#include "game/player/NimbrelSkyvane.h"

namespace sky {

using skyvane::NimbrelSkyvane;

namespace {

// Checks the game's input definition from three sides. The data file is loaded and compared with
// the wrapper position by position, then simulated devices drive the wrapper to see that each
// callback is reached, and finally a small JSON document is damaged in one place at a time to
// check what the loader logs and returns. The loader returns null after logging an error, but
// returns an asset when there are only warnings. The path below is put together from
// SKY_SOURCE_DIR, which is fixed at build time.
const std::string kDefinitionFile = std::string(SKY_SOURCE_DIR) + "/content/input/NimbrelSkyvane.inputactions";

// Elements are compared by index, so the wrapper has to keep the file's order as well as its
// contents. Adding, removing or moving an entry on one side only makes this test fail.
TEST(Definition, WrapperAndDataFileAgreeOnEveryMapActionBindingAndScheme) {
  InputSystem system;
  // Starts before both the file and the wrapper are loaded, so a warning from either one counts.
  LogCapture capture;
  std::unique_ptr<InputActionAsset> file = InputActionAsset::LoadFromFile(kDefinitionFile, system);
  // An ASSERT, because everything below dereferences the file's asset.
  ASSERT_NE(file, nullptr);
  NimbrelSkyvane c(system);
  EXPECT_EQ(capture.CountLevel(LogLevel::Warning) + capture.CountLevel(LogLevel::Error), 0)
      << ::testing::PrintToString(capture.Texts());
  EXPECT_EQ(c.asset().name(), "Nimbrel Skyvane");

  // Every typed accessor, by map and action name.
  const std::map<std::string, InputAction*> accessors = {
      {"Player/Move", &c.Player.Move},
      {"Player/Look", &c.Player.Look},
      {"Player/Jump", &c.Player.Jump},
      {"Player/Shoot", &c.Player.Shoot},
      {"Player/Punch", &c.Player.Punch},
      {"UI/Navigate", &c.UI.Navigate},
      {"UI/Submit", &c.UI.Submit},
      {"UI/Cancel", &c.UI.Cancel},
      {"UI/Point", &c.UI.Point},
      {"UI/Click", &c.UI.Click},
      {"UI/ScrollWheel", &c.UI.ScrollWheel},
      {"UI/MiddleClick", &c.UI.MiddleClick},
      {"UI/RightClick", &c.UI.RightClick},
      {"UI/TrackedDevicePosition", &c.UI.TrackedDevicePosition},
      {"UI/TrackedDeviceOrientation", &c.UI.TrackedDeviceOrientation},
      {"UI/Mouse", &c.UI.Mouse},
  };
  // The typed maps must be the very objects inside the wrapper's asset, not equal copies, or
  // enabling one would leave the other untouched.
  EXPECT_EQ(&c.Player.Get(), c.asset().FindActionMap("Player"));
  EXPECT_EQ(&c.UI.Get(), c.asset().FindActionMap("UI"));

  // Counts the file's actions over all maps. Each one has to be found among the accessors, so
  // equal totals at the end mean that no accessor is left over either.
  size_t fileActions = 0;
  // The size checks that guard an index are ASSERTs: with unequal sizes the loops would read past
  // the end of the shorter list.
  ASSERT_EQ(file->actionMaps().size(), c.asset().actionMaps().size());
  for (size_t m = 0; m < file->actionMaps().size(); ++m) {
    const InputActionMap& fm = *file->actionMaps()[m];
    const InputActionMap& wm = *c.asset().actionMaps()[m];
    SCOPED_TRACE(fm.name());
    EXPECT_EQ(fm.name(), wm.name());
    EXPECT_EQ(fm.id(), wm.id());
    ASSERT_EQ(fm.actions().size(), wm.actions().size());
    for (size_t a = 0; a < fm.actions().size(); ++a) {
      const InputAction& fa = *fm.actions()[a];
      const InputAction& wa = *wm.actions()[a];
      ++fileActions;
      EXPECT_EQ(fa.name(), wa.name());
      EXPECT_EQ(fa.id(), wa.id());
      EXPECT_EQ(fa.type(), wa.type());
      EXPECT_EQ(fa.expectedControlType(), wa.expectedControlType());
      EXPECT_EQ(fa.interactions(), wa.interactions());
      EXPECT_EQ(fa.processors(), wa.processors());
      EXPECT_EQ(fa.wantsInitialStateCheck(), wa.wantsInitialStateCheck());
      // fullName joins map and action, as in Player/Move, which is the form of the keys above.
      auto it = accessors.find(fa.fullName());
      ASSERT_NE(it, accessors.end()) << fa.fullName() << " has no typed accessor";
      // Compares addresses: the accessor must lead to the action at this same position, so two
      // accessors swapped by mistake are caught even if their actions have equal settings.
      EXPECT_EQ(it->second, &wa) << fa.fullName();
    }
    ASSERT_EQ(fm.bindings().size(), wm.bindings().size());
    for (size_t b = 0; b < fm.bindings().size(); ++b) {
      const InputBinding& fb = fm.bindings()[b];
      const InputBinding& wb = wm.bindings()[b];
      SCOPED_TRACE(fb.path);
      EXPECT_EQ(fb.name, wb.name);
      EXPECT_EQ(fb.id, wb.id);
      EXPECT_EQ(fb.path, wb.path);
      EXPECT_EQ(fb.groups, wb.groups);
      EXPECT_EQ(fb.action, wb.action);
      EXPECT_EQ(fb.interactions, wb.interactions);
      EXPECT_EQ(fb.processors, wb.processors);
      EXPECT_EQ(fb.isComposite, wb.isComposite);
      EXPECT_EQ(fb.isPartOfComposite, wb.isPartOfComposite);
      // Every binding names an action the wrapper reaches.
      if (!fb.isPartOfComposite) {
        // Parts are left out because they belong to the composite before them, and that composite
        // is checked here itself. A binding stores only the action's name, so the map's name is
        // put in front for the lookup.
        EXPECT_TRUE(accessors.count(fm.name() + "/" + fb.action)) << fb.action;
      }
    }
  }
  EXPECT_EQ(fileActions, accessors.size()) << "an accessor points at an action the data file does not have";

  ASSERT_EQ(file->controlSchemes().size(), 5u);
  // This order has to match the order of the schemes in the file, since both are walked with the
  // same index.
  const InputControlScheme* typed[] = {&c.KeyboardMouseScheme(), &c.GamepadScheme(), &c.TouchScheme(),
                                       &c.JoystickScheme(), &c.XRScheme()};
  for (size_t s = 0; s < 5; ++s) {
    const InputControlScheme& fs = file->controlSchemes()[s];
    SCOPED_TRACE(fs.name);
    EXPECT_EQ(typed[s]->name, fs.name);
    EXPECT_EQ(typed[s]->bindingGroup, fs.bindingGroup);
    // Guards the loop below, which uses one index for both requirement lists.
    ASSERT_EQ(typed[s]->deviceRequirements.size(), fs.deviceRequirements.size());
    for (size_t r = 0; r < fs.deviceRequirements.size(); ++r) {
      EXPECT_EQ(typed[s]->deviceRequirements[r].controlPath, fs.deviceRequirements[r].controlPath);
      EXPECT_EQ(typed[s]->deviceRequirements[r].isOptional, fs.deviceRequirements[r].isOptional);
      EXPECT_EQ(typed[s]->deviceRequirements[r].isOR, fs.deviceRequirements[r].isOR);
    }
  }
}

// Implements the callbacks of both maps and counts calls under the method's own name. The steps of
// the test below look counts up by the same text, so a handler renamed in one place only would
// leave its count at zero. One object can serve both maps, and a second one can take over part of
// them.
struct HandlerCounts : NimbrelSkyvane::IPlayerActions, NimbrelSkyvane::IUIActions {
  std::map<std::string, int> calls;
  using Ctx = NimbrelSkyvane::CallbackContext;
  // operator[] creates a missing entry with 0, so the first call already counts as 1 and a handler
  // never reached reads as 0.
  void OnMove(const Ctx&) override { ++calls["OnMove"]; }
  void OnLook(const Ctx&) override { ++calls["OnLook"]; }
  void OnJump(const Ctx&) override { ++calls["OnJump"]; }
  void OnShoot(const Ctx&) override { ++calls["OnShoot"]; }
  void OnPunch(const Ctx&) override { ++calls["OnPunch"]; }
  void OnNavigate(const Ctx&) override { ++calls["OnNavigate"]; }
  void OnSubmit(const Ctx&) override { ++calls["OnSubmit"]; }
  void OnCancel(const Ctx&) override { ++calls["OnCancel"]; }
  void OnPoint(const Ctx&) override { ++calls["OnPoint"]; }
  void OnClick(const Ctx&) override { ++calls["OnClick"]; }
  void OnScrollWheel(const Ctx&) override { ++calls["OnScrollWheel"]; }
  void OnMiddleClick(const Ctx&) override { ++calls["OnMiddleClick"]; }
  void OnRightClick(const Ctx&) override { ++calls["OnRightClick"]; }
  void OnTrackedDevicePosition(const Ctx&) override { ++calls["OnTrackedDevicePosition"]; }
  void OnTrackedDeviceOrientation(const Ctx&) override { ++calls["OnTrackedDeviceOrientation"]; }
  void OnMouse(const Ctx&) override { ++calls["OnMouse"]; }
  // Sums over all handlers of both maps, so an unchanged total proves that none of them was
  // called.
  int total() const {
    int n = 0;
    for (const auto& [name, count] : calls) n += count;
    return n;
  }
};

// Walks a table of single inputs and expects the named handler to be called for each. It then
// covers touch, which needs a begin and an end, and finishes by swapping and removing the
// registered handlers.
TEST(Definition, EveryHandlerIsReachedThroughItsOwnBindings) {
  InputSystem system;
  InputTestDevices d(system);
  NimbrelSkyvane c(system);
  HandlerCounts handlers;
  c.Player.AddCallbacks(&handlers);
  c.UI.AddCallbacks(&handlers);
  c.Player.AddCallbacks(&handlers);  // a second registration is ignored
  // Create every device up front so each step below changes one control only.
  d.keyboard(), d.mouse(), d.gamepad(), d.touchscreen(), d.joystick(), d.xrController();
  c.Enable();
  // Runs the update after enabling while everything is at rest, so that the steps start from a
  // settled state.
  d.Update();

  // Each step actuates one control and then returns it to rest, so a later binding of the same action is not
  // outweighed by an earlier one still held.
  struct Step {
    // The name of the handler that must be called, the input that should reach it and the action
    // that returns the control to rest.
    const char* handler;
    std::function<void()> input;
    std::function<void()> undo;
  };
  // The lambdas outlive this call. Capturing the reference parameter b by reference binds to the
  // control itself, which belongs to a device, and not to the parameter, so they stay valid for as
  // long as the device exists.
  auto press = [&](const InputControl& b) { return Step{"", [&d, &b] { d.Press(b); }, [&d, &b] { d.Release(b); }}; };
  auto set2 = [&](const InputControl& c, Vector2 v) {
    // The vector is captured by copy because the parameter v ends with this call, whereas the
    // control is captured by reference. Undo writes a zero vector, the rest position of a stick, a
    // delta or a position.
    return Step{"", [&d, &c, v] { d.Set(c, v); }, [&d, &c] { d.Set(c, Vector2{}); }};
  };
  // press and set2 leave the handler empty. It is filled in here on a copy of the step, which
  // keeps the table to one line per input.
  auto named = [](const char* handler, Step s) {
    s.handler = handler;
    return s;
  };
  Keyboard& kb = d.keyboard();
  // An action appears once for each device or control that is tried on it, such as OnMove with
  // keyboard, joystick, gamepad and XR controller. Some controls feed both maps, like the
  // gamepad's right stick for Look and Navigate, which does no harm because a step looks only at
  // the handler it names.
  const Step steps[] = {
      named("OnMove", press(kb[Key::W])),
      named("OnMove", set2(d.joystick().stick(), {0.5f, 0})),
      named("OnMove", set2(d.gamepad().leftStick(), {0, -0.5f})),
      named("OnMove", set2(d.xrController().primary2DAxis(), {0.2f, 0.2f})),
      named("OnLook", set2(d.gamepad().rightStick(), {0, 0.5f})),
      named("OnLook", set2(d.joystick().hat(), {1, 0})),
      named("OnLook", set2(d.mouse().delta(), {3, 4})),
      named("OnJump", press(d.gamepad().rightTrigger())),
      named("OnJump", press(d.joystick().trigger())),
      named("OnJump", press(d.xrController().triggerPressed())),
      named("OnShoot", press(kb[Key::F])),
      named("OnPunch", press(kb[Key::G])),
      named("OnNavigate", set2(d.gamepad().dpad(), {0, 1})),
      named("OnNavigate", set2(d.gamepad().rightStick(), {-1, 0})),
      named("OnNavigate", set2(d.joystick().stick(), {0, 1})),
      named("OnNavigate", press(kb[Key::LeftArrow])),
      named("OnSubmit", press(kb[Key::Enter])),
      named("OnSubmit", press(d.gamepad().buttonSouth())),
      named("OnCancel", press(kb[Key::Escape])),
      named("OnCancel", press(d.gamepad().buttonEast())),
      named("OnPoint", set2(d.mouse().position(), {40, 50})),
      named("OnPoint", set2(d.pen().position(), {41, 51})),
      named("OnClick", press(d.pen().tip())),
      named("OnClick", press(d.mouse().leftButton())),
      named("OnClick", press(d.xrController().trigger())),
      named("OnScrollWheel", set2(d.mouse().scroll(), {0, 1})),
      named("OnMiddleClick", press(d.mouse().middleButton())),
      named("OnRightClick", press(d.mouse().rightButton())),
      {"OnTrackedDevicePosition", [&] { d.Set(d.xrController().devicePosition(), Vector3{0, 1.5f, 0}); },
       [&] { d.Set(d.xrController().devicePosition(), Vector3{}); }},
      {"OnTrackedDeviceOrientation", [&] { d.Set(d.xrController().deviceRotation(), Quaternion::Euler(0, 90, 0)); },
       [&] { d.Set(d.xrController().deviceRotation(), Quaternion::identity()); }},
      {"OnMouse", [&] { d.Press(d.mouse().leftButton()), d.Set(d.mouse().delta(), Vector2{10, 0}); },
       [&] { d.Release(d.mouse().leftButton()); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.handler);
    // Taken afresh for each step, since earlier steps have already raised the count of the same
    // handler.
    int before = handlers.calls[s.handler];
    s.input();
    d.Update();
    // Asks for more calls, not for an exact number, because one input can report several phases: a
    // key that starts and performs its action calls the handler twice.
    EXPECT_GT(handlers.calls[s.handler], before);
    s.undo();
    // The undo takes effect only in an update. Without this one the next step would begin with the
    // previous control still held.
    d.Update();
  }
  // Touch: a contact's position feeds Point and its press feeds Click.
  int points = handlers.calls["OnPoint"], clicks = handlers.calls["OnClick"];
  // One contact has to raise both counts within a single update.
  d.BeginTouch(7, {10, 10});
  d.Update();
  EXPECT_GT(handlers.calls["OnPoint"], points);
  EXPECT_GT(handlers.calls["OnClick"], clicks);
  d.EndTouch(7, {10, 10});
  d.Update();

  HandlerCounts replacement;
  // SetCallbacks takes the place of whatever was registered: the old handlers are not removed from
  // the UI map separately, yet they must stay silent below.
  c.UI.SetCallbacks(&replacement);
  // The handlers were added to Player twice, and this single removal has to be enough.
  c.Player.RemoveCallbacks(&handlers);
  // Read after the swap and the removal, so any later increase means that a registration survived.
  int before = handlers.total();
  // D feeds both Move and Navigate, so one press tests both maps: the old handlers must hear
  // neither, the replacement only Navigate.
  d.Press(Key::D);
  d.Press(Key::Tab);  // not bound: changes nothing
  d.Update();
  EXPECT_EQ(handlers.total(), before);
  EXPECT_GT(replacement.calls["OnNavigate"], 0) << "the replacement hears the UI map";
  // The replacement implements the Player callbacks as well, but it was only registered with the
  // UI map.
  EXPECT_EQ(replacement.calls["OnMove"], 0) << "and only the UI map";
}

// A valid little definition that each malformed case breaks in one place.
nlohmann::json SmallDefinition() {
  // Parsed anew on each call, so a case can damage its copy without affecting the others. The
  // cases address entries by position: action 0 is Move and 1 is Fire, binding 0 is the composite,
  // 1 its up part and 2 the F key. Inserting or reordering entries here means adjusting those
  // pointers and the expected field names.
  return nlohmann::json::parse(R"json({
    "name": "Small",
    "maps": [{
      "name": "Player", "id": "m1",
      "actions": [
        {"name": "Move", "type": "Value", "id": "a1", "expectedControlType": "Vector2", "processors": "",
         "interactions": "", "initialStateCheck": true},
        {"name": "Fire", "type": "Button", "id": "a2", "expectedControlType": "Button", "processors": "",
         "interactions": "Hold(duration=0.3)", "initialStateCheck": false}
      ],
      "bindings": [
        {"name": "WASD", "id": "b1", "path": "2DVector", "interactions": "", "processors": "", "groups": "",
         "action": "Move", "isComposite": true, "isPartOfComposite": false},
        {"name": "up", "id": "b2", "path": "<Keyboard>/w", "interactions": "", "processors": "",
         "groups": "Keyboard&Mouse", "action": "Move", "isComposite": false, "isPartOfComposite": true},
        {"name": "", "id": "b3", "path": "<Keyboard>/f", "interactions": "", "processors": "", "groups": "",
         "action": "Fire", "isComposite": false, "isPartOfComposite": false}
      ]
    }],
    "controlSchemes": [{"name": "Keyboard&Mouse", "bindingGroup": "Keyboard&Mouse",
                        "devices": [{"devicePath": "<Keyboard>", "isOptional": false, "isOR": false}]}]
  })json");
}

// Each case damages one spot of the valid document, and the loader has to return null and log one
// error that names the file and the field.
TEST(Definition, MalformedFilesFailWithTheFileAndFieldNamed) {
  using Json = nlohmann::json;
  using P = Json::json_pointer;
  // expected holds the message after the file name, from the word field onwards; the loop puts the
  // common beginning in front.
  struct Case {
    const char* problem;
    std::function<void(Json&)> mutate;
    const char* expected;
  };
  // Field names give the position in the damaged document: once the composite is erased, its part
  // moves from binding 1 to 0 and is reported as bindings[0]. The repeated name differs from Move
  // only in case, which shows that action names are compared without case.
  const Case cases[] = {
      {"root is not an object", [](Json& j) { j = Json::array(); }, "field '(root)' must be an object"},
      {"maps missing", [](Json& j) { j.erase("maps"); }, "field 'maps' is missing"},
      {"map without a name", [](Json& j) { j["maps"][0].erase("name"); }, "field 'maps[0].name' is missing"},
      {"bindings not an array", [](Json& j) { j["maps"][0]["bindings"] = 3; },
       "field 'maps[0].bindings' must be an array (got number)"},
      {"unknown action type", [](Json& j) { j[P("/maps/0/actions/0/type")] = "Hold"; },
       "field 'maps[0].actions[0].type' must be Value, Button or PassThrough (got \"Hold\")"},
      {"repeated action name", [](Json& j) { j[P("/maps/0/actions/1/name")] = "move"; },
       "field 'maps[0].actions[1].name' repeats action name 'move'"},
      {"bad interaction parameter", [](Json& j) { j[P("/maps/0/actions/1/interactions")] = "Hold(duration=abc)"; },
       "field 'maps[0].actions[1].interactions' Hold: parameter 'duration' is not a number"},
      {"unknown interaction", [](Json& j) { j[P("/maps/0/actions/1/interactions")] = "SlowTap"; },
       "field 'maps[0].actions[1].interactions' unknown interaction 'SlowTap'"},
      {"flag of the wrong kind", [](Json& j) { j[P("/maps/0/actions/0/initialStateCheck")] = "yes"; },
       "field 'maps[0].actions[0].initialStateCheck' must be true or false (got string)"},
      {"unclosed layout in a path", [](Json& j) { j[P("/maps/0/bindings/2/path")] = "<Keyboard/f"; },
       "field 'maps[0].bindings[2].path' '<' at position 0 is never closed"},
      {"part without its composite", [](Json& j) { j["maps"][0]["bindings"].erase(0); },
       "field 'maps[0].bindings[0].isPartOfComposite' a composite part must follow its composite binding"},
      {"unknown composite", [](Json& j) { j[P("/maps/0/bindings/0/path")] = "3DVector"; },
       "field 'maps[0].bindings[0].path' unknown composite '3DVector'"},
      {"unknown part", [](Json& j) { j[P("/maps/0/bindings/1/name")] = "upp"; },
       "field 'maps[0].bindings[1].name' 'upp' is not a part of this composite (parts: up, down, left, right)"},
      {"bad processor", [](Json& j) { j[P("/maps/0/bindings/2/processors")] = "scale(factor=x)"; },
       "field 'maps[0].bindings[2].processors' scale: parameter 'factor' is not a number"},
      {"scheme device without a path", [](Json& j) { j[P("/controlSchemes/0/devices/0")].erase("devicePath"); },
       "field 'controlSchemes[0].devices[0].devicePath' is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    // A new system for each case, so that nothing registered by an earlier load can influence this
    // one.
    InputSystem system;
    Json doc = SmallDefinition();
    c.mutate(doc);
    // Begins after the document was built and damaged, so it hears only the loader.
    LogCapture capture;
    EXPECT_EQ(InputActionAsset::FromJson(doc.dump(), "bad.inputactions", system), nullptr);
    EXPECT_TRUE(capture.Contains(std::string("Input actions file 'bad.inputactions': ") + c.expected))
        << ::testing::PrintToString(capture.Texts());
    // Exactly one error: a single mistake must not set off a series of follow-up messages.
    EXPECT_EQ(capture.CountLevel(LogLevel::Error), 1);
  }

  // From here on the text itself is unreadable, so the message can name only the file and no
  // field.
  InputSystem system;
  LogCapture capture;
  EXPECT_EQ(InputActionAsset::FromJson("{ \"maps\": [ ", "cut.inputactions", system), nullptr);
  EXPECT_TRUE(capture.Contains("Input actions file 'cut.inputactions': not valid JSON"));
  // Numbers beyond the double range are refused like any other unreadable text, not thrown past the loader.
  for (const char* huge : {"9e997", R"({"name":"a","maps":[1e999]})"}) {
    SCOPED_TRACE(huge);
    // A capture of its own for each text. It ends with the pass, and the outer capture has to go
    // on hearing messages for the last check below.
    LogCapture hugeCapture;
    EXPECT_EQ(InputActionAsset::FromJson(huge, "huge.inputactions", system), nullptr);
    EXPECT_TRUE(hugeCapture.Contains("Input actions file 'huge.inputactions': not valid JSON"));
  }
  // A file that cannot be opened ends the same way as one that cannot be read: null and a log
  // line, no exception.
  EXPECT_EQ(InputActionAsset::LoadFromFile("/nonexistent/x.inputactions", system), nullptr);
  EXPECT_TRUE(capture.Contains("Input actions file '/nonexistent/x.inputactions': cannot be opened"));
}

// The counterpart to the test above: these documents are well formed but refer to something
// unknown. They must still load, and the log line keeps the same form with file and field.
TEST(Definition, SuspiciousButUsableEntriesLoadWithAWarning) {
  using Json = nlohmann::json;
  using P = Json::json_pointer;
  struct Case {
    std::function<void(Json&)> mutate;
    const char* expected;
  };
  // The line between the two tests shows in the paths. An unclosed bracket is an error, while a
  // layout or control that nothing known matches is only a warning. The same goes for a binding
  // whose action the map lacks.
  const Case cases[] = {
      {[](Json& j) { j[P("/maps/0/bindings/2/path")] = "<Wheel>/rim"; },
       "field 'maps[0].bindings[2].path' names unknown device layout 'Wheel'"},
      {[](Json& j) { j[P("/maps/0/bindings/2/path")] = "<Keyboard>/ff"; },
       "field 'maps[0].bindings[2].path' '<Keyboard>/ff' matches no control of any known device"},
      {[](Json& j) { j[P("/maps/0/bindings/2/action")] = "Fier"; },
       "field 'maps[0].bindings[2].action' names 'Fier', which map 'Player' does not have"},
      {[](Json& j) { j[P("/maps/0/actions/0/expectedControlType")] = "Bone"; },
       "field 'maps[0].actions[0].expectedControlType' 'Bone' is not a control type this system knows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    InputSystem system;
    Json doc = SmallDefinition();
    c.mutate(doc);
    LogCapture capture;
    auto asset = InputActionAsset::FromJson(doc.dump(), "odd.inputactions", system);
    // Not null is the point here: one doubtful entry must not cost the player the rest of the
    // definition.
    EXPECT_NE(asset, nullptr);
    EXPECT_TRUE(capture.Contains(std::string("Input actions file 'odd.inputactions': ") + c.expected))
        << ::testing::PrintToString(capture.Texts());
    // Keeps the two levels apart, since a message logged as an error would pass the text check
    // above.
    EXPECT_EQ(capture.CountLevel(LogLevel::Error), 0);
  }
}

}  // namespace
}  // namespace sky
