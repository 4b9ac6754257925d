// Pointer events through the event system, from injected mouse and touch input stepped by the engine: hover,
// click, the topmost canvas winning, canvas groups letting rays through or disabling controls, keyboard
// navigation with repeat and submit, quick clicks, keys on the topmost panel and shortcut keys, and button
// calls bound in a scene file.
#include "UiTestSupport.h"

#include <functional>

namespace sky {
namespace {

class EventSystemTest : public test::UiTest {};

TEST_F(EventSystemTest, HoverEntersAndLeavesTheObjectAndItsParents) {
  GameObject* canvas = MakeCanvas();
  Image* panel = MakeImage("panel", canvas, {0, 0}, {400, 400});
  auto* panelProbe = panel->gameObject()->AddComponent<test::PointerProbe>();
  Image* icon = MakeImage("icon", panel->gameObject(), {0, 0}, {100, 100});
  auto* iconProbe = icon->gameObject()->AddComponent<test::PointerProbe>();
  Step();

  MouseTo({960 + 150, 540});  // on the panel only
  EXPECT_EQ(panelProbe->enters, 1);
  EXPECT_EQ(iconProbe->enters, 0);
  MouseTo({960, 540});  // on the icon, still inside the panel
  EXPECT_EQ(iconProbe->enters, 1);
  EXPECT_EQ(panelProbe->enters, 1);
  EXPECT_EQ(panelProbe->exits, 0);
  MouseTo({100, 100});  // off both
  EXPECT_EQ(iconProbe->exits, 1);
  EXPECT_EQ(panelProbe->exits, 1);
  EXPECT_FALSE(EventSystem::current()->IsPointerOverGameObject());

  // A press that ends off the element is no click.
  MouseTo({960, 540});
  MouseDown();
  MouseTo({100, 100});
  MouseUp();
  EXPECT_EQ(iconProbe->downs, 1);
  EXPECT_EQ(iconProbe->ups, 1);
  EXPECT_EQ(iconProbe->clicks, 0);
  Click({960, 540});
  EXPECT_EQ(iconProbe->clicks, 1);
  // Events go to the handler under the pointer, not to its parent as well.
  EXPECT_EQ(panelProbe->clicks, 0);
}

TEST_F(EventSystemTest, ButtonsClickForMouseAndTouchWhenInteractable) {
  GameObject* canvas = MakeCanvas();
  Button* play = MakeButton("Play", canvas, {0, 0});
  int clicks = 0;
  int token = play->onClick.AddListener([&] { ++clicks; });
  Step();
  Click(test::UiTest::CentreOf(play));
  EXPECT_EQ(clicks, 1);
  Tap(test::UiTest::CentreOf(play));
  EXPECT_EQ(clicks, 2);

  play->set_interactable(false);
  Click(test::UiTest::CentreOf(play));
  EXPECT_EQ(clicks, 2);
  play->set_interactable(true);
  play->onClick.RemoveListener(token);
  Click(test::UiTest::CentreOf(play));
  EXPECT_EQ(clicks, 2);
}

TEST_F(EventSystemTest, TopmostCanvasTakesTheClickAndGroupsCanLetItThrough) {
  GameObject* back = MakeCanvas("Back", 0);
  GameObject* front = MakeCanvas("Front", 5);
  Button* under = MakeButton("under", back, {0, 0});
  // The front canvas was made later but its button must win by sort order, not by creation order.
  Button* over = MakeButton("over", front, {0, 0});
  back->GetComponent<Canvas>()->sortingOrder = 10;
  front->GetComponent<Canvas>()->sortingOrder = 0;
  int underClicks = 0, overClicks = 0;
  under->onClick.AddListener([&] { ++underClicks; });
  over->onClick.AddListener([&] { ++overClicks; });
  Step();
  Click({960, 540});
  EXPECT_EQ(underClicks, 1);
  EXPECT_EQ(overClicks, 0);

  // A group that does not block rays lets the click reach the canvas below.
  auto* group = back->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  Click({960, 540});
  EXPECT_EQ(underClicks, 1);
  EXPECT_EQ(overClicks, 1);

  // A group that is not interactable still stops the ray, but its buttons do nothing and look disabled.
  group->blocksRaycasts = true;
  group->interactable = false;
  Step();
  Click({960, 540});
  EXPECT_EQ(underClicks, 1);
  EXPECT_EQ(overClicks, 1);
  EXPECT_EQ(under->currentSelectionState(), Selectable::SelectionState::Disabled);
  Step(10);
  EXPECT_EQ(under->targetGraphic->tintColor(), under->colors.disabledColor);
}

TEST_F(EventSystemTest, ButtonTintFollowsHoverAndPress) {
  GameObject* canvas = MakeCanvas();
  Button* b = MakeButton("b", canvas);
  b->colors.fadeDuration = 0;
  Step();
  Graphic* g = b->targetGraphic.Get();
  ASSERT_EQ(g, b->GetComponent<Image>());
  EXPECT_EQ(g->tintColor(), b->colors.normalColor);
  MouseTo(CentreOf(b));
  EXPECT_EQ(g->tintColor(), b->colors.highlightedColor);
  MouseDown();
  EXPECT_EQ(g->tintColor(), b->colors.pressedColor);
  MouseUp();
  // Clicked: it is now the selection.
  EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), b->gameObject());
  EXPECT_EQ(b->currentSelectionState(), Selectable::SelectionState::Selected);
  // Clicking empty space clears the selection.
  Click({50, 50});
  EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), nullptr);
  EXPECT_EQ(g->tintColor(), b->colors.normalColor);
}

TEST_F(EventSystemTest, KeyboardNavigatesBetweenButtonsAndSubmits) {
  GameObject* canvas = MakeCanvas();
  Button* top = MakeButton("top", canvas, {0, 200});
  Button* middle = MakeButton("middle", canvas, {0, 0});
  Button* bottom = MakeButton("bottom", canvas, {0, -200});
  Button* right = MakeButton("right", canvas, {400, 0});
  std::string pressed;
  for (Button* b : {top, middle, bottom, right}) b->onClick.AddListener([&, b] { pressed += b->GetName() + " "; });
  auto* es = EventSystem::current();
  es->firstSelectedGameObject.Reset(top->gameObject());
  Step();

  // With nothing selected the first move selects the first object.
  Key(Key::DownArrow);
  EXPECT_EQ(es->currentSelectedGameObject(), top->gameObject());
  Key(Key::DownArrow);
  EXPECT_EQ(es->currentSelectedGameObject(), middle->gameObject());
  Key(Key::RightArrow);
  EXPECT_EQ(es->currentSelectedGameObject(), right->gameObject());
  Key(Key::LeftArrow);
  Key(Key::Enter);
  EXPECT_EQ(pressed, "middle ");

  // Held down: one move at once, the next after the repeat delay, then one per repeat interval.
  input.Press(Key::DownArrow);
  Step(1, 0.1);
  EXPECT_EQ(es->currentSelectedGameObject(), bottom->gameObject());
  es->SetSelectedGameObject(top->gameObject());
  Step(3, 0.1);
  EXPECT_EQ(es->currentSelectedGameObject(), top->gameObject());
  Step(2, 0.1);
  EXPECT_EQ(es->currentSelectedGameObject(), middle->gameObject());
  Step(1, 0.1);
  EXPECT_EQ(es->currentSelectedGameObject(), bottom->gameObject());
  input.Release(Key::DownArrow);
  Step();

  // A non-interactable button is skipped by navigation.
  es->SetSelectedGameObject(top->gameObject());
  middle->set_interactable(false);
  Key(Key::DownArrow);
  EXPECT_EQ(es->currentSelectedGameObject(), bottom->gameObject());
}

TEST_F(EventSystemTest, QuickClicksAndTapsBetweenTwoFramesStillClick) {
  GameObject* canvas = MakeCanvas();
  Button* play = MakeButton("Play", canvas, {0, 0});
  int clicks = 0;
  play->onClick.AddListener([&] { ++clicks; });
  Step();
  MouseTo(CentreOf(play));
  input.Press(input.mouse().leftButton());
  input.Release(input.mouse().leftButton());
  Step(2);
  EXPECT_EQ(clicks, 1) << "a 0 ms click";
  input.BeginTouch(3, CentreOf(play));
  input.EndTouch(3, CentreOf(play));
  Step(2);
  EXPECT_EQ(clicks, 2) << "a touchpad-quick tap";
}

TEST_F(EventSystemTest, KeysWorkTheTopmostPanelFromItsDefaultButton) {
  // A heads-up display with a control navigation leaves alone, under a menu of two buttons.
  GameObject* hud = MakeCanvas("Hud", 0);
  Button* pause = MakeButton("Pause", hud, {800, 450});
  pause->navigation.mode = Navigation::Mode::None;
  GameObject* menu = MakeCanvas("Menu", 5);
  Button* home = MakeButton("Home", menu, {-300, 0});
  Button* again = MakeButton("Again", menu, {300, 0});
  again->gameObject()->AddComponent<DefaultSelectable>();
  std::string pressed;
  for (Button* b : {pause, home, again}) b->onClick.AddListener([&, b] { pressed += b->GetName() + " "; });
  auto* es = EventSystem::current();
  Step();
  EXPECT_EQ(es->currentSelectedGameObject(), again->gameObject()) << "a panel's default is selected as it comes up";

  struct Case {
    const char* what;
    std::function<void()> keys;
    const char* pressed;
    Button* selected;
  };
  const Case cases[] = {
      {"Enter presses the default at once", [&] { Key(Key::Enter); }, "Again ", again},
      {"Space presses too", [&] { Key(Key::Space); }, "Again ", again},
      {"the first arrow shows the default, the next moves on the panel",
       [&] { Key(Key::LeftArrow), Key(Key::LeftArrow), Key(Key::Enter); }, "Home ", home},
      {"Tab steps in reading order and wraps", [&] { Key(Key::Tab), Key(Key::Tab), Key(Key::Enter); }, "Home ",
       home},
      {"Shift+Tab steps back",
       [&] {
         input.Press(Key::LeftShift);
         Key(Key::Tab);
         input.Release(Key::LeftShift);
         Key(Key::Enter);
       },
       "Again ", again},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    es->SetSelectedGameObject(nullptr);
    if (std::string(c.what).find("Shift") != std::string::npos) es->SetSelectedGameObject(home->gameObject());
    pressed.clear();
    c.keys();
    EXPECT_EQ(pressed, c.pressed);
    EXPECT_EQ(es->currentSelectedGameObject(), c.selected->gameObject());
  }

  // A selection left on a panel underneath gives way to the top panel's default.
  GameObject* lower = MakeCanvas("Lower", 1);
  Button* stale = MakeButton("Stale", lower, {0, -300});
  stale->onClick.AddListener([&] { pressed += "Stale "; });
  Step();
  es->SetSelectedGameObject(stale->gameObject());
  pressed.clear();
  Key(Key::Enter);
  EXPECT_EQ(pressed, "Again ");

  // With the menu gone, keys work the panel that is left; the heads-up display's pause never takes them.
  menu->SetActive(false);
  lower->SetActive(false);
  Step();
  pressed.clear();
  Key(Key::Enter);
  Key(Key::Space);
  EXPECT_EQ(pressed, "");
  EXPECT_EQ(es->currentSelectedGameObject(), nullptr);
}

TEST_F(EventSystemTest, ShortcutKeysToggleBetweenPanelsOnePressAtATime) {
  GameObject* hud = MakeCanvas("Hud", 0);
  Button* pause = MakeButton("Pause", hud, {800, 450});
  GameObject* menu = MakeCanvas("Pause Menu", 5);
  Button* resume = MakeButton("Resume", menu, {0, 0});
  for (auto [button, keys] : {std::pair{pause, std::vector<std::string>{"<Keyboard>/escape", "<Keyboard>/p"}},
                              std::pair{resume, std::vector<std::string>{"<Keyboard>/escape", "<Keyboard>/p",
                                                                         "<Keyboard"}}}) {
    button->gameObject()->AddComponent<ButtonShortcut>()->bindings = keys;
  }
  int pauses = 0, resumes = 0;
  pause->onClick.AddListener([&] {
    ++pauses;
    menu->SetActive(true);
  });
  resume->onClick.AddListener([&] {
    ++resumes;
    menu->SetActive(false);
  });
  menu->SetActive(false);
  Step();

  Key(Key::Escape);
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(resumes, 0) << "the press that opened the menu does not also close it";
  EXPECT_TRUE(menu->activeSelf());
  Key(Key::P);
  EXPECT_EQ(resumes, 1) << "the topmost panel's shortcut takes the key";
  EXPECT_EQ(pauses, 1);
  EXPECT_FALSE(menu->activeSelf());
  EXPECT_TRUE(log.Contains("'<Keyboard' is not a control path"));

  pause->set_interactable(false);
  Key(Key::Escape);
  EXPECT_EQ(pauses, 1) << "a button that takes no clicks takes no shortcut either";
}

// A screen controller of the kind game code writes, with methods the scene binds to buttons.
class MenuProbe : public Behaviour {
 public:
  std::vector<std::string> calls;
  void PauseGame() { calls.push_back("pause"); }
  void OnClick(std::string which) { calls.push_back("click " + which); }
  void OnMusicClicked(bool on) { calls.push_back(on ? "music on" : "music off"); }
};

TEST_F(EventSystemTest, SceneFilesBindButtonsAndTogglesToRegisteredMethods) {
  ComponentRegistry::Register<MenuProbe>();
  SKY_UI_METHOD(MenuProbe, PauseGame);
  SKY_UI_METHOD(MenuProbe, OnClick);
  SKY_UI_METHOD(MenuProbe, OnMusicClicked);
  WriteContent("scenes/Hud.json", R"({"objects": [
    {"id": "ctl", "name": "Controller", "components": [{"type": "MenuProbe"}]},
    {"id": "canvas", "name": "Canvas", "transform": {"type": "RectTransform"},
     "components": [{"type": "Canvas"}, {"type": "CanvasScaler"}, {"type": "GraphicRaycaster"}],
     "children": [
       {"id": "popup", "name": "Popup", "transform": {"type": "RectTransform", "sizeDelta": [10, 10]}},
       {"name": "Pause", "transform": {"type": "RectTransform", "anchoredPosition": [-300, 0], "sizeDelta": [200, 100]},
        "components": [{"type": "Image"}, {"type": "Button", "onClick": [
          {"target": {"ref": "ctl"}, "component": "MenuProbe", "method": "PauseGame"},
          {"target": {"ref": "ctl"}, "component": "MenuProbe", "method": "OnClick", "argument": "Leaderboards"},
          {"target": {"ref": "popup"}, "method": "SetActive", "argument": false},
          {"target": {"ref": "ctl"}, "component": "MenuProbe", "method": "NoSuchMethod"}]}]},
       {"name": "Music", "transform": {"type": "RectTransform", "anchoredPosition": [300, 0], "sizeDelta": [200, 100]},
        "components": [{"type": "Image"}, {"type": "Toggle", "isOn": true, "onValueChanged": [
          {"target": {"ref": "ctl"}, "component": "MenuProbe", "method": "OnMusicClicked"}]}]}]}]})");
  SceneManager::LoadScene("Hud");
  Step(2);
  auto* probe = FindObjectOfType<MenuProbe>();
  ASSERT_NE(probe, nullptr);
  // Listeners added in code come after the scene's calls, and removing them all leaves the scene's calls.
  auto* pause = GameObject::Find("Canvas/Pause")->GetComponent<Button>();
  pause->onClick.AddListener([probe] { probe->calls.push_back("code"); });
  Click({960 - 300, 540});
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"pause", "click Leaderboards", "code"}));
  pause->onClick.RemoveAllListeners();
  EXPECT_EQ(pause->onClick.GetPersistentEventCount(), 4);
  probe->calls.clear();
  GameObject::Find("Canvas")->transform()->Find("Popup")->gameObject()->SetActive(true);
  Click({960 - 300, 540});
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"pause", "click Leaderboards"}));
  EXPECT_EQ(GameObject::Find("Canvas/Popup"), nullptr) << "the scene switched it off";
  EXPECT_TRUE(log.Contains("UI call MenuProbe.NoSuchMethod on 'Controller': no such method is registered"));
  // The toggle hands its new state to a method that takes a bool.
  Click({960 + 300, 540});
  Click({960 + 300, 540});
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"pause", "click Leaderboards", "music off", "music on"}));
}

}  // namespace
}  // namespace sky
