// The main menu as a player meets it, on the game's built content from build index 0: the consent screen of
// the first start (and only the first), the menu's routes clicked with the mouse (modes, settings, tips, a
// run), the settings switches acting at once and kept across a restart, the player's name and coins, and the
// profile picture from a content host on 127.0.0.1 (a GIF shows its middle frame; a broken one the
// placeholder).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "game/backend/APIController.h"
#include "game/core/GameController.h"
#include "game/core/EventManager.h"
#include "game/core/GamePreferences.h"
#include "game/core/SaveData.h"
#include "game/core/SoundController.h"
#include "game/frontend/ConsentScreenUIController.h"
#include "game/frontend/FocusFrame.h"
#include "game/frontend/MainMenuUIController.h"
#include "game/frontend/PanelsManager.h"
#include "game/frontend/SettingsUIController.h"
#include "game/frontend/StorageNotice.h"
#include "game/identity/SSOHelper.h"
#include "game/identity/SSOHelperAndroid.h"
#include "platform/app/AppServices.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSource.h"
#include "platform/camera/CameraImpulseSystem.h"
#include "platform/content/ContentCatalog.h"
#include "platform/core/Core.h"
#include "platform/input/InputTestDevices.h"
#include "platform/prefs/DataDirectory.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "tests/content/ContentTestSupport.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/GifWriter.h"

namespace fs = std::filesystem;

namespace skyvane::test {
namespace {

const fs::path kContent = SKY_BUILT_CONTENT;
constexpr double kFrame = 1.0 / 60.0;
constexpr const char* kMenu = "Main Menu";

// The desktop services with the browser replaced by a script that writes down the link it was given.
class RecordingBrowser {
 public:
  explicit RecordingBrowser(const fs::path& dir) : script_(dir / "browser.sh"), opened_(dir / "opened.txt") {
    std::ofstream(script_) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_.string() << "'\n";
    fs::permissions(script_, fs::perms::owner_all);
    services_.SetBrowserCommand(script_.string());
    sky::AppServices::SetCurrent(&services_);
  }
  ~RecordingBrowser() { sky::AppServices::SetCurrent(nullptr); }
  // The links opened so far; the browser runs on its own, so this waits a moment for the `links`th.
  std::string Opened(int links = 1) const {
    std::string text;
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(opened_);
      text.assign(std::istreambuf_iterator<char>(in), {});
      if (std::count(text.begin(), text.end(), '\n') >= links) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
  }

 private:
  fs::path script_, opened_;
  sky::DesktopAppServices services_;
};

class MainMenuTest : public ::testing::Test {
 protected:
  MainMenuTest() : browser_(prefs_.path()) {
    sky::Content::SetRoots({kContent.string()});
    sky::SetUserDataDirectory(prefs_.path());
    EXPECT_TRUE(sky::ContentCatalog::Shared().SetCacheFolder(cache_.path()));
    sky::AudioOutput::UseHeadless();
    sky::Screen::SetSize(1280, 720);
    Start();
  }
  ~MainMenuTest() override {
    Stop();
    sky::AudioOutput::Close();
    sky::SetUserDataDirectory("");
  }

  // A start of the game as the player starts it, up to the menu; the saved data stays between starts.
  void Start() {
    sky::PlayerPrefs::Close();
    sky::EngineOptions options;
    options.seed = 5;
    engine = std::make_unique<sky::Engine>(options);
    sky::ProjectSettings::Load();
    sky::SceneManager::LoadScene(0);
    ASSERT_TRUE(StepUntil([] { return sky::SceneManager::GetActiveScene().name() == kMenu; }, 10.0));
    Step(3);
    menu = MainMenuUIController::Instance.Get();
    ASSERT_NE(menu, nullptr);
  }
  void Stop() {
    for (int i = 0; i < 600 && !sky::ContentCatalog::Shared().idle(); ++i) Step();
    engine.reset();
    sky::PlayerPrefs::Close();
  }
  void Restart() {
    Stop();
    Start();
  }

  void Step(int frames = 1) { engine->Run(frames, kFrame); }
  template <class F>
  bool StepUntil(F done, double seconds, bool network = false) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
      if (done()) return true;
      if (network) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      Step();
    }
    return done();
  }

  static sky::GameObject* Named(const char* name) {
    for (sky::RectTransform* t : sky::FindObjectsOfType<sky::RectTransform>(true))
      if (t->gameObject()->name() == name) return t->gameObject();
    return nullptr;
  }
  static bool Shown(const char* name) {
    sky::GameObject* go = Named(name);
    return go && go->activeInHierarchy();
  }
  // A left click in the middle of the object's rectangle, through the mouse and the event system.
  void Click(sky::GameObject* target) {
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->activeInHierarchy()) << target->name() << " is not shown";
    sky::Vector3 corners[4];
    sky::RectTransform::Of(target->transform())->GetWorldCorners(corners);
    const sky::Vector3 middle = (corners[0] + corners[2]) * 0.5f;
    devices.MoveMouseTo({middle.x, middle.y});
    Step();
    devices.Press(devices.mouse().leftButton());
    Step();
    devices.Release(devices.mouse().leftButton());
    Step();
  }
  // A button or a switch inside a panel, by the panel's and the control's names.
  void Click(const char* panel, const char* control) {
    sky::GameObject* root = Named(panel);
    ASSERT_NE(root, nullptr) << panel;
    for (sky::RectTransform* t : root->GetComponentsInChildren<sky::RectTransform>(true)) {
      if (t->gameObject()->name() == control) return Click(t->gameObject());
    }
    FAIL() << "no " << control << " in " << panel;
  }
  void AgreeToConsent() { Click("ConsentScreen", "Agree"); }

  static GameController* Hub() { return GameController::Current(); }
  static sky::AudioSource* Music() { return Hub()->_soundController->mainSource.Get(); }
  static std::string TextOf(sky::Ref<sky::Text>& text) { return text ? text->text() : "(none)"; }

  sky::test::TempDir prefs_, cache_;
  RecordingBrowser browser_;
  sky::LogCapture log;
  std::unique_ptr<sky::Engine> engine;
  sky::InputTestDevices devices;
  MainMenuUIController* menu = nullptr;
};

TEST_F(MainMenuTest, TheConsentScreenCoversTheFirstStartOnlyAndItsPolicyOpensInTheBrowser) {
  ASSERT_TRUE(Shown("ConsentScreen")) << "a first start asks for consent";
  Click("ConsentScreen", "Privacy");
  EXPECT_TRUE(Shown("ConsentScreen")) << "reading the policy does not agree to it";
  // The policy is the page the platform server serves, from the settings (the scene names no address).
  EXPECT_EQ(browser_.Opened(), "http://127.0.0.1:8720/privacy\n");
  EXPECT_TRUE(GamePreferences::HasConsent()) << "still to be asked";

  AgreeToConsent();
  EXPECT_FALSE(Shown("ConsentScreen"));
  EXPECT_EQ(sky::PlayerPrefs::GetInt(GamePreferences::ConsentKey, 0), 1);
  Restart();
  EXPECT_FALSE(Shown("ConsentScreen")) << "consent given once is not asked again";
  ASSERT_NE(sky::FindObjectOfType<ConsentScreenUIController>(true), nullptr);

  // The settings panel links to the same policy.
  Click(Named("Settings"));
  Click("Settings Panel", "Privacy");
  EXPECT_EQ(browser_.Opened(2), "http://127.0.0.1:8720/privacy\nhttp://127.0.0.1:8720/privacy\n");
}

TEST_F(MainMenuTest, EveryRouteOfTheMenuOpensWhatItNames) {
  AgreeToConsent();
  // Modes: the panel comes up over the menu and Back takes it away again.
  Click(Named("ModeSelection"));
  ASSERT_TRUE(Shown("Mode Panel"));
  Click("Mode Panel", "Close");
  EXPECT_FALSE(Shown("Mode Panel"));
  EXPECT_TRUE(Shown("Side Buttons")) << "the buttons come back after Back";

  // The panels: one at a time.
  PanelsManager* panels = Hub()->_PanelsManager.Get();
  ASSERT_NE(panels, nullptr) << "the menu's panels register in the hub";
  Click(Named("Settings"));
  EXPECT_TRUE(Shown("Settings Panel"));
  EXPECT_EQ(panels->currentPanelIndex, 3);
  Click("Settings Panel", "Close");
  EXPECT_FALSE(Shown("Settings Panel"));
  Click(Named("Tooltips"));
  EXPECT_TRUE(Shown("Tips Panel"));
  EXPECT_EQ(panels->currentPanelIndex, 4);
  panels->OpenPanel(3);
  EXPECT_TRUE(Shown("Settings Panel"));
  EXPECT_FALSE(Shown("Tips Panel")) << "opening a panel hides the one that was shown";
  panels->OpenPanel(9);
  EXPECT_TRUE(log.Contains("PanelsManager: no panel 9"));
  EXPECT_TRUE(Shown("Settings Panel"));
  Click("Settings Panel", "Close");

  // The race button picks the mode and nothing loads by itself.
  menu->OnClick(MainMenuUIController::kMultiplayer);
  Step(5);
  EXPECT_EQ(Hub()->selectedGameMode, GameModes::Multiplayer);
  EXPECT_EQ(sky::SceneManager::GetActiveScene().name(), kMenu);

  // Endless from the mode panel starts a single-player run.
  Click(Named("ModeSelection"));
  Click("Endless", "Go");
  EXPECT_EQ(Hub()->selectedGameMode, GameModes::Endless);
  ASSERT_TRUE(StepUntil([] { return sky::SceneManager::GetActiveScene().name() == std::string("Gameplay"); }, 5.0));
}

TEST_F(MainMenuTest, AFrameShowsTheKeyboardsSelectionAndGoesWhileThePointerIsUsed) {
  AgreeToConsent();
  FocusFrame* focus = sky::FindObjectOfType<FocusFrame>();
  ASSERT_NE(focus, nullptr);
  sky::EventSystem* events = sky::EventSystem::current();
  ASSERT_NE(events, nullptr);
  // Where the frame stands against the control it frames, on the screen.
  auto screenRect = [](sky::RectTransform* rect) {
    sky::Vector3 corners[4];
    rect->GetWorldCorners(corners);
    return sky::Rect(corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y);
  };
  auto expectAround = [&](sky::GameObject* control) {
    ASSERT_EQ(focus->framed(), control->GetComponent<sky::Selectable>());
    ASSERT_TRUE(focus->frameRect()->gameObject()->activeInHierarchy());
    const sky::Rect frame = screenRect(focus->frameRect());
    const sky::Rect button = screenRect(sky::RectTransform::Of(control->transform()));
    EXPECT_LT(frame.xMin(), button.xMin()) << control->name();
    EXPECT_GT(frame.xMax(), button.xMax()) << control->name();
    EXPECT_LT(frame.yMin(), button.yMin()) << control->name();
    EXPECT_GT(frame.yMax(), button.yMax()) << control->name();
    EXPECT_LT(frame.width, button.width + 60.0f) << "hugging " << control->name();
  };

  devices.Press(sky::Key::RightArrow);
  Step();
  devices.Release(sky::Key::RightArrow);
  Step(2);
  sky::GameObject* first = events->currentSelectedGameObject();
  ASSERT_NE(first, nullptr) << "the arrows select a control";
  expectAround(first);
  devices.Press(sky::Key::LeftArrow);
  Step();
  devices.Release(sky::Key::LeftArrow);
  Step(2);
  sky::GameObject* second = events->currentSelectedGameObject();
  ASSERT_NE(second, first) << "the arrows move the selection";
  expectAround(second);

  Click(Named("Settings"));
  EXPECT_EQ(focus->framed(), nullptr) << "no frame while the mouse is in use";
  EXPECT_FALSE(focus->frameRect()->gameObject()->activeSelf());
}

TEST_F(MainMenuTest, SettingsActAtOnceAndAreKeptAcrossARestart) {
  AgreeToConsent();
  Click(Named("Settings"));
  ASSERT_FALSE(Music()->mute());
  Click("Music", "Switch");
  EXPECT_EQ(sky::PlayerPrefs::GetInt(GamePreferences::MusicKey, 0), 1);
  EXPECT_TRUE(Music()->mute()) << "the music stops at once";
  auto* settings = sky::FindObjectOfType<SettingsUIController>();
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->musicOffText->gameObject()->activeInHierarchy()) << "the switch says Off";
  EXPECT_TRUE(log.Contains("Toggle calledFalse"));
  Click("Sound", "Switch");
  EXPECT_EQ(sky::PlayerPrefs::GetInt(GamePreferences::SoundKey, 0), 1);
  EXPECT_TRUE(Hub()->_soundController->sfxSource->mute());
  Click("Reduced Motion", "Switch");
  EXPECT_EQ(sky::PlayerPrefs::GetInt(GamePreferences::ReducedMotionKey, 0), 1);
  EXPECT_TRUE(sky::CameraImpulseSystem::Get()->suppressed());

  Restart();
  EXPECT_TRUE(Music()->mute()) << "a muted game starts muted";
  EXPECT_TRUE(Hub()->_soundController->sfxSource->mute());
  EXPECT_TRUE(sky::CameraImpulseSystem::Get()->suppressed()) << "reduced motion holds from the start";
  Click(Named("Settings"));
  settings = sky::FindObjectOfType<SettingsUIController>();
  ASSERT_NE(settings, nullptr);
  EXPECT_FALSE(settings->musicToggle->isOn());
  EXPECT_TRUE(settings->musicOffText->gameObject()->activeInHierarchy());
  EXPECT_FALSE(settings->musicOnText->gameObject()->activeInHierarchy());
  EXPECT_FALSE(settings->soundToggle->isOn());
  EXPECT_TRUE(settings->reducedMotionToggle->isOn());

  // The menu's own music switch mutes as well as storing (it used to store only).
  menu->OnMusicClicked(true);
  EXPECT_FALSE(Music()->mute());
  EXPECT_EQ(sky::PlayerPrefs::GetInt(GamePreferences::MusicKey, 1), 0);
}

TEST_F(MainMenuTest, TheNameIsTheIdentityHoldersAndTheCoinsTheServerRecords) {
  AgreeToConsent();
  SSOHelper* identity = SSOHelper::Instance();
  ASSERT_NE(identity, nullptr);
  // Without a phone profile the identity holder's name shows (it used to show none).
  if (SSOHelperAndroid* android = SSOHelperAndroid::Instance()) android->hasProfileData = false;
  const std::string guest = identity->Username;
  ASSERT_FALSE(guest.empty()) << "a guest has a made-up name";
  EXPECT_EQ(TextOf(menu->userName), guest);
  menu->SetPlayerModel();
  EXPECT_EQ(identity->Username, guest) << "a guest keeps one name for the whole run of the app";
  identity->Username = "Pilot Nine";
  menu->SetPlayerModel();
  EXPECT_EQ(TextOf(menu->userName), "Pilot Nine");

  // Coins: a run's coins kept on the device show after a restart of a game with no score server (they used
  // to show 0 until the next run), and the server's record wins once the player is signed in to it.
  SaveData* save = Hub()->_saveDataManager.Get();
  ASSERT_NE(save, nullptr);
  SaveModel run;
  run.coins = 340;
  if (!save->savedState) save->SaveGameData(std::nullopt);  // a first start has no record to add to yet
  save->SaveGameData(run);
  Restart();
  EXPECT_EQ(TextOf(menu->coins), "340");
  Hub()->_ApiController->PlayerServerModel.coins = 1250;
  Hub()->isPlayerLoggedIn = true;
  EventManager::InvokeOnLogin();
  EXPECT_EQ(TextOf(menu->coins), "1250") << "a sign-in while the menu is up brings the server's coins";
}

// A GIF of `frames` frames, 4x4, frame i in colour i+1 of the palette (red, green, blue, white).
std::string SolidFramesGif(int frames) {
  sky::test::GifSpec s;
  s.width = s.height = 4;
  s.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  for (int i = 0; i < frames; ++i) s.frames.push_back(sky::test::SolidGifFrame(0, 0, 4, 4, static_cast<uint8_t>(i + 1)));
  const std::vector<uint8_t> bytes = sky::test::WriteGif(s);
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(MainMenuTest, AProfileGifShowsItsMiddleFrameAndABrokenOneThePlaceholder) {
  AgreeToConsent();
  SSOHelperAndroid* android = SSOHelperAndroid::Instance();
  ASSERT_NE(android, nullptr) << "the first scene holds the phone login";
  sky::testing::ContentHost host;
  const std::string three = SolidFramesGif(3), four = SolidFramesGif(4);
  host.Put("three.gif", three);
  host.Put("four.gif", four);
  // Cut inside the colour table: no frame can be read.
  host.Put("broken.gif", four.substr(0, 20));
  host.Put("upper.GIF", four);

  struct Case {
    const char* file;
    bool picture;          // the picture shows (else the placeholder)
    sky::Color colour;     // of the shown frame
  };
  const Case cases[] = {
      {"three.gif", true, sky::Color(0, 1, 0, 1)},  // frame 1 of 3
      {"four.gif", true, sky::Color(0, 0, 1, 1)},   // frame 2 of 4
      {"broken.gif", false, sky::Color()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (sky::Image* image = menu->userImage.Get()) image->set_sprite(nullptr);
    android->ProfileData.picture = host.Url(c.file);
    android->hasProfileData = true;
    menu->SetPlayerProfileImage();
    ASSERT_TRUE(StepUntil([&] { return log.Contains("here") && (menu->userImage->sprite() || !c.picture); }, 5.0, true));
    Step(2);
    EXPECT_EQ(menu->userImage->gameObject()->activeSelf(), c.picture);
    EXPECT_EQ(menu->defaultImage->gameObject()->activeSelf(), !c.picture);
    if (c.picture) {
      const sky::SpritePtr& sprite = menu->userImage->sprite();
      ASSERT_TRUE(sprite && sprite->texture());
      EXPECT_EQ(sprite->texture()->width(), 4);
      EXPECT_EQ(sprite->texture()->GetPixel(1, 1), c.colour);
      EXPECT_EQ(SSOHelper::Instance()->UserProfileSprt, nullptr) << "a GIF's frame is not kept as the profile's";
    } else {
      EXPECT_TRUE(log.Contains("is not a usable GIF"));
    }
    log.Clear();
  }
  // Back on the menu (after a run, say): the GIF comes from the run's cache, not from the host again, and its
  // middle frame shows once more.
  android->ProfileData.picture = host.Url("four.gif");
  sky::SceneManager::LoadScene(kMenu);
  Step(3);
  menu = MainMenuUIController::Instance.Get();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(StepUntil([&] { return menu->userImage->sprite() != nullptr; }, 5.0, true));
  EXPECT_EQ(menu->userImage->sprite()->texture()->GetPixel(1, 1), sky::Color(0, 0, 1, 1));
  EXPECT_EQ(host.Requests("four.gif"), 1);

  // Only ".gif" in lower case is a GIF: an upper-case one is fetched as a still picture, which these bytes
  // are not, so the picture stays as it was.
  log.Clear();
  android->ProfileData.picture = host.Url("upper.GIF");
  menu->SetPlayerProfileImage();
  ASSERT_TRUE(StepUntil([&] { return log.Contains("is not a PNG or JPEG picture"); }, 5.0, true));
  EXPECT_FALSE(log.Contains("Downloading Gif"));
  EXPECT_EQ(SSOHelper::Instance()->UserProfileSprt, nullptr);

  // An address that is not http(s) is never fetched: the client would read a file of this machine.
  log.Clear();
  android->ProfileData.picture = "file:///etc/hostname";
  menu->SetPlayerProfileImage();
  EXPECT_TRUE(log.Contains("not an http(s) address"));
}

TEST_F(MainMenuTest, AStillProfilePictureIsFetchedOncePerRunAndKeptAsTheProfiles) {
  AgreeToConsent();
  SSOHelperAndroid* android = SSOHelperAndroid::Instance();
  ASSERT_NE(android, nullptr);
  std::ifstream png(fs::path(SKY_SOURCE_DIR) / "services/identity/pictures/pilot.png", std::ios::binary);
  sky::testing::ContentHost host;
  host.Put("pilot.png", std::string(std::istreambuf_iterator<char>(png), {}));
  android->ProfileData.picture = host.Url("pilot.png");
  android->hasProfileData = true;
  menu->SetPlayerProfileImage();
  ASSERT_TRUE(StepUntil([&] { return SSOHelper::Instance()->UserProfileSprt != nullptr; }, 5.0, true));
  EXPECT_TRUE(menu->userImage->gameObject()->activeSelf());
  EXPECT_EQ(menu->userImage->sprite(), SSOHelper::Instance()->UserProfileSprt);
  EXPECT_GT(menu->userImage->sprite()->texture()->width(), 1);

  // Every later visit of the menu in this run shows it without asking the host again.
  SSOHelper::Instance()->UserProfileSprt = nullptr;
  for (int visit = 0; visit < 2; ++visit) {
    sky::SceneManager::LoadScene(kMenu);
    Step(3);
    ASSERT_TRUE(StepUntil([&] { return SSOHelper::Instance()->UserProfileSprt != nullptr; }, 5.0, true));
    SSOHelper::Instance()->UserProfileSprt = nullptr;
  }
  EXPECT_EQ(host.Requests("pilot.png"), 1);
}

}  // namespace
}  // namespace skyvane::test

namespace skyvane::test {
namespace {

TEST_F(MainMenuTest, AStoreThatCannotBeWrittenIsToldOnTheFirstMenuOfTheRunOnly) {
  EXPECT_FALSE(Shown("Storage Notice")) << "a store that writes says nothing";

  // A data folder that cannot be made (its parent is a file): the store plays on from memory. Unlike file
  // permissions this holds when the tests run as root.
  Stop();
  const fs::path blocked = prefs_.path() / "not-a-folder";
  std::ofstream(blocked) << "x";
  sky::SetUserDataDirectory(blocked / "data");
  StorageNotice::shownThisRun = false;
  Start();
  ASSERT_FALSE(sky::PlayerPrefs::KeepsValues());
  EXPECT_TRUE(Shown("Storage Notice"));
  AgreeToConsent();
  Click("Storage Notice", "OK");
  EXPECT_FALSE(Shown("Storage Notice"));

  // Back on the menu after a run: not again.
  sky::SceneManager::LoadScene(kMenu);
  Step(5);
  ASSERT_EQ(sky::SceneManager::GetActiveScene().name(), kMenu);
  EXPECT_FALSE(Shown("Storage Notice"));
  EXPECT_EQ(log.Count("Told the player that this run's progress will not be saved"), 1);
  sky::SetUserDataDirectory(prefs_.path());
}


// Every panel of the menu at the window shapes players bring: phones held upright, a desktop window and an
// ultrawide screen. Read from the laid-out rectangles and glyph boxes rather than pixels: every shown text is at
// least 14 pixels tall, lies inside the window and inside its own box, and no two texts touch.
TEST_F(MainMenuTest, EveryPanelReadsInPortraitLandscapeAndUltrawideWindows) {
  AgreeToConsent();
  struct Window {
    int width, height;
  };
  const Window windows[] = {{540, 960}, {720, 1280}, {1280, 720}, {2560, 1080}};
  const char* panels[] = {"",  // the menu itself
                          "Mode Panel", "Settings Panel", "Tips Panel", "Room Browser", "Leaderboards Panel",
                          "Achievements Panel", "ContinueWithKestrix", "ThankYouScreen", "ConsentScreen",
                          "Storage Notice"};
  struct Box {
    float x0, y0, x1, y1;
  };
  const auto screenBox = [](sky::Transform* t, sky::Rect r) {
    sky::Vector3 a = t->TransformPoint({r.xMin(), r.yMin(), 0}), b = t->TransformPoint({r.xMax(), r.yMax(), 0});
    return Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  };
  for (const Window& w : windows) {
    sky::Screen::SetSize(w.width, w.height);
    for (const char* panel : panels) {
      SCOPED_TRACE(::testing::Message() << w.width << "x" << w.height << " " << (*panel ? panel : "menu"));
      sky::GameObject* shown = *panel ? Named(panel) : nullptr;
      if (*panel) {
        ASSERT_NE(shown, nullptr);
        shown->SetActive(true);
      }
      Step(2);
      sky::Canvas::ForceUpdateCanvases();
      // The texts a player sees: on the panel when one is up, else on the menu's own canvas.
      sky::GameObject* root = shown ? shown : Named("Menu Canvas");
      std::vector<std::pair<sky::Text*, Box>> texts;
      for (sky::Text* text : root->GetComponentsInChildren<sky::Text>(false)) {
        if (!text->isActiveAndEnabled() || text->visibleText().empty()) continue;
        const float scale = text->transform()->lossyScale().y;
        const std::string name = text->gameObject()->name() + " '" + text->visibleText() + "'";
        EXPECT_GE(text->fontSizeUsed() * scale, 14.0f) << name << " is too small to read";
        sky::RectTransform* rt = sky::RectTransform::Of(text->transform());
        const Box glyphs = screenBox(text->transform(), text->glyphBounds());
        // Rows a scrolling list hides are not shown; the list is judged by what its mask lets through.
        if (auto* mask = text->GetComponentInParent<sky::RectMask2D>()) {
          const Box seen = screenBox(mask->transform(), sky::RectTransform::Of(mask->transform())->rect());
          if (glyphs.x0 < seen.x0 || glyphs.y0 < seen.y0 || glyphs.x1 > seen.x1 || glyphs.y1 > seen.y1) continue;
        }
        const Box own = screenBox(text->transform(), rt->rect());
        EXPECT_TRUE(glyphs.x0 >= -0.5f && glyphs.y0 >= -0.5f && glyphs.x1 <= w.width + 0.5f &&
                    glyphs.y1 <= w.height + 0.5f)
            << name << " runs off the window";
        if (text->horizontalOverflow == sky::HorizontalWrapMode::Overflow) {
          EXPECT_TRUE(glyphs.x0 >= own.x0 - 1 && glyphs.x1 <= own.x1 + 1) << name << " spills out of its box";
        }
        for (const auto& [other, box] : texts) {
          const bool apart = glyphs.x1 <= box.x0 || box.x1 <= glyphs.x0 || glyphs.y1 <= box.y0 || box.y1 <= glyphs.y0;
          EXPECT_TRUE(apart) << name << " touches " << other->gameObject()->name() << " '" << other->visibleText()
                             << "'";
        }
        texts.emplace_back(text, glyphs);
      }
      if (shown) shown->SetActive(false);
    }
  }
  sky::Screen::SetSize(1280, 720);
}

}  // namespace
}  // namespace skyvane::test
