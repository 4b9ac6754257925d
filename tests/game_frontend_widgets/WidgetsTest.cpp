// The small interface widgets: hover effects on buttons driven by a real pointer, the click sound through the
// game's sound controller, the child restorer of pooled rows, and the log switch.
#include <gtest/gtest.h>

#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/core/SoundController.h"
#include "game/frontend/AdditionalImageColorChangeOnButtonHover.h"
#include "game/frontend/ChildEnablerDisabler.h"
#include "game/frontend/DebugManager.h"
#include "game/frontend/SpriteSwapOnHover.h"
#include "game/frontend/TextColorChangeOnButtonHover.h"
#include "game/frontend/UIButtonClickSound.h"
#include "platform/input/InputTestDevices.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Screen.h"
#include "platform/ui/Ui.h"
#include "tests/audio/TestSound.h"
#include "tests/game_sound_save/SoundSaveFixture.h"

namespace skyvane {
namespace {

using sky::Color;
using sky::GameObject;
using sky::Vector2;

// Fixture for the hover and click tests. It pairs a fixed screen size with two fixed pointer
// positions, so a test only has to put its element in the middle of the canvas to have it hovered.
class WidgetsTest : public test::SoundSaveTest {
 protected:
  // The size must agree with HoverOn: the middle of 1920x1080 is (960, 540). The destructor sets
  // 1280x720 again because the screen size is static state that outlives the fixture.
  WidgetsTest() { sky::Screen::SetSize(1920, 1080); }
  ~WidgetsTest() override { sky::Screen::SetSize(1280, 720); }

  // The raycaster is what lets the pointer find elements below this root. Each call makes a new
  // root, so a test keeps the result when several elements have to share one.
  GameObject* Canvas() {
    GameObject* go = GameObject::CreateWithTransform("Canvas", sky::ComponentTypeOf<sky::RectTransform>());
    go->AddComponent<sky::Canvas>();
    go->AddComponent<sky::CanvasScaler>();
    go->AddComponent<sky::GraphicRaycaster>();
    return go;
  }
  // A 300x100 element in the middle of the screen.
  GameObject* Element(const char* name, GameObject* parent) {
    // At a canvas scale of one the element covers x 810 to 1110 and y 490 to 590. HoverOn's (960,
    // 540) lies inside it and HoverOff's (10, 10) well outside.
    GameObject* go =
        GameObject::CreateWithTransform(name, sky::ComponentTypeOf<sky::RectTransform>(), parent->transform());
    sky::RectTransform::Of(go->transform())->set_sizeDelta({300, 100});
    return go;
  }
  static sky::SpritePtr Sprite(Color c) { return sky::Sprite::Create(std::make_shared<sky::Texture2D>(2, 2, c)); }

  // The move alone only changes the device. The frame that follows lets the interface notice it,
  // so expectations may come straight after this call.
  void HoverOn() {
    input.MoveMouseTo({960, 540});
    Step();
  }
  void HoverOff() {
    input.MoveMouseTo({10, 10});
    Step();
  }
  // Press and release get a frame each, so the interface sees the button down before it sees it
  // up. The pointer stays over the element afterwards.
  void Click() {
    HoverOn();
    input.Press(input.mouse().leftButton());
    Step();
    input.Release(input.mouse().leftButton());
    Step();
  }

  sky::InputTestDevices input;
};

TEST_F(WidgetsTest, SpriteSwapShowsTheHighlightWhileHovered) {
  GameObject* button = Element("Play", Canvas());
  auto* image = button->AddComponent<sky::Image>();
  sky::SpritePtr scene = Sprite(Color::gray()), normal = Sprite(Color::white()), highlight = Sprite(Color::red());
  image->set_sprite(scene);
  // Without its image set, it finds the one beside it and leaves its sprite alone until the first hover.
  button->SetActive(false);
  // Added while the object is off, so both sprites are in place before the component is enabled
  // for the first time.
  auto* swap = button->AddComponent<SpriteSwapOnHover>();
  swap->NormalSprite = normal;
  swap->HighlightSprite = highlight;
  button->SetActive(true);
  EXPECT_EQ(swap->_Image.Get(), image);
  EXPECT_EQ(image->sprite(), scene);
  Step();
  HoverOn();
  EXPECT_EQ(image->sprite(), highlight);
  HoverOff();
  EXPECT_EQ(image->sprite(), normal);
  // With its image set, enabling shows the normal sprite.
  image->set_sprite(scene);
  // The first enabling filled in _Image, so this second one takes the other path. The pointer is
  // already away, which means the normal sprite can only come from enabling and not from a hover
  // ending.
  button->SetActive(false);
  button->SetActive(true);
  EXPECT_EQ(image->sprite(), normal);
}

TEST_F(WidgetsTest, LabelAndIconColoursFollowTheHover) {
  GameObject* button = Element("Settings", Canvas());
  button->AddComponent<sky::Image>();
  button->AddComponent<sky::Button>();
  GameObject* labelObject = Element("Label", button);
  auto* label = labelObject->AddComponent<sky::Text>();
  label->set_text("Settings");
  // Label and icon lie over the button at the same place and size. With their raycasts off, the
  // pointer hits the button's own image instead of one of them.
  label->raycastTarget = false;
  auto* icon = Element("Icon", button)->AddComponent<sky::Image>();
  icon->raycastTarget = false;

  // The object is active here, so the component looks for its text as it is added. That is why the
  // label is expected before any frame has run.
  auto* textHover = button->AddComponent<TextColorChangeOnButtonHover>();
  EXPECT_EQ(textHover->_Text.Get(), label) << "the first text among the children";
  // These are the component's own defaults, given as byte values over 255. The test sets neither
  // colour, so changing a default breaks these two lines.
  EXPECT_EQ(textHover->HighlightColor, Color(44 / 255.0f, 24 / 255.0f, 2 / 255.0f, 1));
  EXPECT_EQ(textHover->NormalColor, Color(85 / 255.0f, 80 / 255.0f, 93 / 255.0f, 1));
  auto* iconHover = button->AddComponent<AdditionalImageColorChangeOnButtonHover>();
  // Unlike the text, the icon is assigned by hand. The button has an image of its own, and this
  // component is meant to colour another one.
  iconHover->_Image = icon;
  iconHover->HighlightColor = Color::yellow();
  iconHover->NormalColor = Color::gray();
  Step();

  HoverOn();
  EXPECT_EQ(label->color(), textHover->HighlightColor);
  EXPECT_EQ(icon->color(), Color::yellow());
  HoverOff();
  EXPECT_EQ(label->color(), textHover->NormalColor);
  EXPECT_EQ(icon->color(), Color::gray());
  // Enabled again with its text known: the label starts in the normal colour.
  label->set_color(Color::blue());
  button->SetActive(false);
  button->SetActive(true);
  EXPECT_EQ(label->color(), textHover->NormalColor);
}

TEST_F(WidgetsTest, HoverEffectsWithoutTheirImageOrTextDoNothing) {
  GameObject* canvas = Canvas();
  // The pointer is over a child image; the hover components sit on its parent, which has no image or text.
  GameObject* holder = Element("Holder", canvas);
  Element("Face", holder)->AddComponent<sky::Image>();
  auto* swap = holder->AddComponent<SpriteSwapOnHover>();
  // The highlight is set on purpose: the missing image is then what keeps the hover from changing
  // anything.
  swap->HighlightSprite = Sprite(Color::red());
  auto* text = holder->AddComponent<TextColorChangeOnButtonHover>();
  auto* icon = holder->AddComponent<AdditionalImageColorChangeOnButtonHover>();
  Step();
  // The swap looks for an image on its own object only, so the child's image, though present, is
  // not taken.
  EXPECT_FALSE(swap->_Image.IsSet());
  EXPECT_FALSE(text->_Text.IsSet());
  HoverOn();
  HoverOff();
  // Checked again after the hover, because the handlers must not pick up the child's image either.
  EXPECT_FALSE(swap->_Image.IsSet());
  EXPECT_FALSE(icon->_Image.IsSet());
  EXPECT_EQ(log.CountLevel(sky::LogLevel::Error), 0);
}

TEST_F(WidgetsTest, ButtonClickPlaysTheClickSoundWhenSoundIsOn) {
  // The clip and the asset that names it are written before the controller is created. The asset
  // gives the path below resources without the extension: Sounds/click stands for
  // resources/Sounds/click.wav.
  sky::test::WriteFile(content.path() / "resources" / "Sounds" / "click.wav",
                       sky::test::MakeWav(sky::test::Sine(2000, 40, 0.5), 8000, 1, 16));
  WriteContent("resources/Sound Manager.json", R"({"type": "SoundManager", "click_SFX": "Sounds/click"})");
  // Called for its effect: it brings the controller into being, and the frame after it lets the
  // sound controller appear before it is checked.
  GameController::Instance();
  Step();
  ASSERT_NE(GameController::Current()->_soundController.Get(), nullptr);

  GameObject* button = Element("Pause", Canvas());
  button->AddComponent<sky::Image>();
  button->AddComponent<sky::Button>();
  button->AddComponent<UIButtonClickSound>();
  // An object without a button gets nothing to do, and does not complain.
  Element("Plain", button->transform()->parent()->gameObject())->AddComponent<UIButtonClickSound>();
  Step();
  // Counts over the whole test and by clip name, so other sounds do not disturb it. After the
  // second click an unchanged 1 therefore means that nothing was added.
  auto clicks = [&] {
    int n = 0;
    for (const auto& r : Plays()) n += r.clip == "Sounds/click" ? 1 : 0;
    return n;
  };
  Click();
  EXPECT_EQ(clicks(), 1);
  GamePreferences::SetSound(1);  // 1 is off
  Click();
  EXPECT_EQ(clicks(), 1);
}

// Fixture that plays the part of the pool: it builds a row once and lets the test switch it off
// and on, as happens between two uses.
class RowTest : public sky::test::EngineTest {
 protected:
  // A row of three coins, as a pool hands it out.
  GameObject* MakeRow(bool cache) {
    // The row is off while it is built, so the children and the cache flag, which is set only
    // after the component is added, are ready when the restorer first wakes.
    GameObject* row = GameObject::Create("CoinRow");
    row->SetActive(false);
    for (int i = 0; i < 3; ++i) {
      GameObject* coin = GameObject::Create("Coin" + std::to_string(i), row->transform());
      // The coins stand at x 0, 2 and 4, all different, so a position restored to the wrong child
      // would show.
      coin->transform()->set_localPosition({static_cast<float>(i) * 2, 1, 0});
      coin->AddComponent<sky::BoxCollider>();
      coins.push_back(coin);
    }
    row->AddComponent<ChildEnablerDisabler>()->cacheChildPositions = cache;
    return row;
  }
  // In creation order, so coins[i] is also the row's child i.
  std::vector<GameObject*> coins;
};

TEST_F(RowTest, EnabledAgainItRestoresEveryChildAsItWasCreated) {
  GameObject* row = MakeRow(true);
  coins[2]->SetActive(false);  // set up switched off: the first enabling must leave it so
  row->SetActive(true);
  EXPECT_FALSE(coins[2]->activeSelf());
  Step();
  auto* restorer = row->GetComponent<ChildEnablerDisabler>();
  // Both lists hold three entries although coin 2 is switched off: inactive children are recorded
  // too.
  ASSERT_EQ(restorer->totalChildren.size(), 3u);
  ASSERT_EQ(restorer->childPositionsList.size(), 3u);

  // One use: a coin collected (shrunk and switched off), one moved by a magnet, a collider switched off.
  coins[0]->transform()->set_localScale({0.1f, 0.1f, 0.1f});
  coins[0]->SetActive(false);
  coins[1]->transform()->set_localPosition({5, 5, 5});
  coins[1]->GetComponent<sky::BoxCollider>()->set_enabled(false);
  row->SetActive(false);
  // activeSelf is the child's own flag, which a parent going inactive does not change. The
  // restorer itself must have switched the children off.
  for (GameObject* c : coins) EXPECT_FALSE(c->activeSelf());
  row->SetActive(true);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // This includes coin 2, which began switched off. Only the first enabling respects that; later
    // ones switch every child on.
    EXPECT_TRUE(coins[i]->activeSelf());
    // Coin 1, for example, has to come back from (5, 5, 5) to (2, 1, 0).
    EXPECT_EQ(coins[i]->transform()->localPosition(), sky::Vector3(static_cast<float>(i) * 2, 1, 0));
    EXPECT_EQ(coins[i]->transform()->localScale(), sky::Vector3::one());
    EXPECT_TRUE(coins[i]->GetComponent<sky::BoxCollider>()->enabled());
  }
}

TEST_F(RowTest, WithoutCachedPositionsMovedChildrenStayWhereTheyAre) {
  GameObject* row = MakeRow(false);
  row->SetActive(true);
  Step();
  coins[1]->transform()->set_localPosition({5, 5, 5});
  // The restorer has already seen this child. The frame lets the destruction finish, so the next
  // off and on run with one child gone.
  sky::Destroy(coins[2]);
  Step();
  row->SetActive(false);
  row->SetActive(true);
  EXPECT_EQ(coins[1]->transform()->localPosition(), sky::Vector3(5, 5, 5));
  EXPECT_TRUE(coins[1]->activeSelf());
}

class LogSwitchTest : public sky::test::EngineTest {};

TEST_F(LogSwitchTest, ConsoleLogsOffSilencesTheLogFromTheFirstFrame) {
  // ShowConsoleLogs keeps its default here, which is off. The switch acts on the first frame and
  // not when the component is added, so the line logged before Step still gets through.
  auto* debug = GameObject::Create("Debug")->AddComponent<DebugManager>();
  sky::Log::Info("before the first frame");
  Step();
  sky::Log::Info("game line");
  sky::Log::Error("even errors");
  EXPECT_TRUE(log.Contains("before the first frame"));
  EXPECT_FALSE(log.Contains("game line"));
  EXPECT_FALSE(log.Contains("even errors"));
  (void)debug;
}

TEST_F(LogSwitchTest, ConsoleLogsOnLeavesTheLogAlone) {
  // Setting the flag after adding the component is early enough, since it takes effect on the
  // first frame.
  GameObject::Create("Debug")->AddComponent<DebugManager>()->ShowConsoleLogs = true;
  Step();
  sky::Log::Info("game line");
  EXPECT_TRUE(log.Contains("game line"));
}

}  // namespace
}  // namespace skyvane
