// The way from the first scene to a run, on the game's built content: the start-up download behind the loading
// screen (through the installed catalogue, and from a content host on 127.0.0.1), the loading screen's lead-on
// to the main menu on the first and on later visits, the menu's play button, a single-player run reached
// from build index 0, and the run's heads-up display in landscape and portrait windows.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <thread>

#include "game/backend/APIController.h"
#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/core/LoadingUIController.h"
#include "game/core/SoundController.h"
#include "game/player/PlayerMovement.h"
#include "game/run/GameplayController.h"
#include "game/run/MobileTutorialStep.h"
#include "game/run/ScoreManager.h"
#include "game/track/PatchManager.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/HeadlessAudioBackend.h"
#include "platform/content/ContentCatalog.h"
#include "platform/core/Core.h"
#include "platform/http/FileUrl.h"
#include "platform/input/InputTestDevices.h"
#include "platform/prefs/DataDirectory.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "tests/content/ContentTestSupport.h"
#include "tests/support/EngineFixture.h"

namespace fs = std::filesystem;

namespace skyvane::test {
namespace {

const fs::path kContent = SKY_BUILT_CONTENT;
constexpr double kFrame = 1.0 / 60.0;
constexpr const char* kMenu = "Main Menu";

std::string ReadFile(const fs::path& file) {
  std::string text;
  EXPECT_TRUE(sky::Content::ReadText(file.string(), text)) << file;
  return text;
}

// A fresh start of the game over the built content, with saved data and the content cache in folders of the
// test's own, sound into the headless output, and a count of login events.
class StartupFlowTest : public ::testing::Test {
 protected:
  StartupFlowTest() {
    sky::Content::SetRoots({kContent.string()});
    sky::SetUserDataDirectory(prefs_.path());
    sky::PlayerPrefs::Close();
    EXPECT_TRUE(sky::ContentCatalog::Shared().SetCacheFolder(cache_.path()));
    audio = &sky::AudioOutput::UseHeadless();
    sky::EngineOptions options;
    options.seed = 77;
    engine = std::make_unique<sky::Engine>(options);
    sky::ProjectSettings::Load();
    EventManager::OnLogin.Add([this] { ++logins; });
  }
  ~StartupFlowTest() override {
    // Downloads still under way end here, before the next start moves the cache folder.
    for (int i = 0; i < 600 && !sky::ContentCatalog::Shared().idle(); ++i) Step();
    engine.reset();
    sky::AudioOutput::Close();
    sky::PlayerPrefs::Close();
    sky::SetUserDataDirectory("");
  }

  void Step(int frames = 1) { engine->Run(frames, kFrame); }
  // Steps until `done` holds, at most `seconds` of game time; a short real pause per frame lets a content host's
  // bytes arrive. False when it never held.
  template <class F>
  bool StepUntil(F done, double seconds, bool network = false) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
      if (done()) return true;
      if (network) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      Step();
    }
    return done();
  }

  static std::string ActiveScene() { return sky::SceneManager::GetActiveScene().name(); }
  static bool Loaded(const char* scene) { return sky::SceneManager::GetSceneByName(scene).isLoaded(); }
  static GameController* Hub() { return GameController::Current(); }
  static APIController* Api() { return Hub() ? Hub()->_ApiController.Get() : nullptr; }

  // From build index 0 to the main menu, the way the game starts.
  void ReachMenu() {
    sky::SceneManager::LoadScene(0);
    ASSERT_TRUE(StepUntil([] { return ActiveScene() == kMenu; }, 10.0)) << "still on " << ActiveScene();
    Step();
    // A first start's consent screen covers the menu until the player agrees.
    if (sky::Button* agree = NamedButton("Agree")) Click(*agree);
  }

  static sky::Button* NamedButton(const char* name) {
    for (sky::Button* b : sky::FindObjectsOfType<sky::Button>())
      if (b->gameObject()->name() == name) return b;
    return nullptr;
  }
  // A left click in the middle of the button, through the mouse and the event system.
  void Click(sky::Button& button) {
    sky::Vector3 corners[4];
    auto* rect = dynamic_cast<sky::RectTransform*>(button.transform());
    ASSERT_NE(rect, nullptr);
    rect->GetWorldCorners(corners);
    const sky::Vector3 middle = (corners[0] + corners[2]) * 0.5f;
    devices.MoveMouseTo({middle.x, middle.y});
    Step();
    devices.Press(devices.mouse().leftButton());
    Step();
    devices.Release(devices.mouse().leftButton());
    Step();
  }

  // Puts the built catalogue and bundles on `host` and points the game's catalogue at it, as a deployment with
  // a content host would before start-up.
  void ServeBuiltContent(sky::testing::ContentHost& host, size_t paceBytes) {
    const fs::path bundles = kContent / "bundles";
    host.Put("catalog.json", ReadFile(bundles / "catalog.json"));
    for (const auto& e : fs::directory_iterator(bundles)) {
      if (e.path().extension() == ".skb") host.Put(e.path().filename().string(), ReadFile(e.path()));
    }
    host.Pace(paceBytes);
    sky::ContentOperationPtr read = sky::ContentCatalog::Shared().LoadCatalog(host.Url("catalog.json"));
    ASSERT_TRUE(StepUntil([&] { return read->IsDone(); }, 10.0, true));
    ASSERT_EQ(read->Status(), sky::AsyncOperationStatus::Succeeded) << read->Error();
  }
  // Lets the start-up download finish with the host, then gives the shared catalogue back to the installed
  // content for whatever runs next in this process.
  void LeaveHost() {
    ASSERT_TRUE(StepUntil([&] { return log.Contains("APIController: download of Environments/Vault"); }, 60.0, true));
    sky::ContentOperationPtr restore =
        sky::ContentCatalog::Shared().LoadCatalog(sky::FileUrl(kContent / "bundles" / "catalog.json"));
    ASSERT_TRUE(StepUntil([&] { return restore->IsDone(); }, 5.0));
  }

  int OneShots(AudioType type) const {
    SoundController* sound = Hub() ? Hub()->_soundController.Get() : nullptr;
    if (!sound || !sound->_soundManager || !sound->_soundManager->ClipFor(type)) return -1;
    int n = 0;
    for (const sky::AudioPlayRecord& r : audio->records())
      n += r.kind == sky::AudioPlayRecord::Kind::Play && r.oneShot && r.clip == sound->_soundManager->ClipFor(type)->name();
    return n;
  }

  sky::test::TempDir prefs_;
  sky::test::TempDir cache_;
  sky::LogCapture log;
  sky::HeadlessAudioBackend* audio = nullptr;
  std::unique_ptr<sky::Engine> engine;
  sky::InputTestDevices devices;
  int logins = 0;
};

// What the loading screen shows on one frame while its bar is up.
struct BarFrame {
  float value;
  std::string text;
};

TEST_F(StartupFlowTest, TheStartUpDownloadFillsTheBarThenRaisesLoginOnceAndWavesTheCharacter) {
  sky::SceneManager::LoadScene(0);
  Step();
  ASSERT_EQ(sky::SceneManager::GetActiveScene().buildIndex(), 0);
  APIController* api = Api();
  ASSERT_NE(api, nullptr);
  sky::Text* percent = api->progressText.Get();
  sky::Slider* bar = api->progressSlider.Get();
  sky::GameObject* barObject = api->slider.Get();
  ASSERT_TRUE(percent && bar && barObject) << "the loading screen's progress display is wired to the controller";

  std::vector<BarFrame> shown;
  for (int i = 0; i < 600 && logins == 0; ++i) {
    if (barObject->activeSelf()) shown.push_back({bar->value(), percent->text()});
    Step();
  }
  ASSERT_EQ(logins, 1);
  ASSERT_TRUE(barObject->activeSelf()) << "shown once the download began";
  shown.push_back({bar->value(), percent->text()});
  for (size_t i = 0; i + 1 < shown.size(); ++i) {
    EXPECT_EQ(shown[i].text, fmt::format("{} %", static_cast<int>(shown[i].value * 100.0f))) << i;
  }
  EXPECT_EQ(shown.back().text, "100 %");
  EXPECT_FLOAT_EQ(shown.back().value, 1.0f);
  EXPECT_TRUE(api->startupContentReady());

  // Nothing else had read a catalogue, so the installed one was read through its file: address.
  const sky::ContentCatalog& catalog = sky::ContentCatalog::Shared();
  ASSERT_TRUE(catalog.hasCatalog());
  EXPECT_EQ(catalog.baseUrl(), sky::FileUrl(kContent / "bundles") + "/");
  EXPECT_TRUE(log.Contains("APIController: start-up download of Environments/Foundry: Succeeded"));

  // The character is told to wave once the content is there; the menu follows at once, so the wave may only
  // have begun when the loading screen goes.
  auto* loading = sky::FindObjectOfType<LoadingUIController>();
  ASSERT_NE(loading, nullptr);
  sky::Ref<sky::Animator> character(loading->characterAnimator.Get());
  ASSERT_TRUE(character);
  bool waves = false;
  StepUntil(
      [&] {
        const sky::Animator* a = character.Get();
        waves = waves || (a && (a->GetCurrentAnimatorStateInfo(0).IsName("Wave") ||
                                a->GetNextAnimatorStateInfo(0).IsName("Wave")));
        return waves || !a;
      },
      1.0);
  EXPECT_TRUE(waves) << "the character waves once the content is there";

  // The other environments follow one by one, in list order, while the game moves on to the menu.
  ASSERT_TRUE(StepUntil([&] { return log.Contains("APIController: download of Environments/Vault"); }, 12.0));
  const std::vector<std::string> texts = log.Texts();
  auto at = [&](const char* key) {
    return std::find(texts.begin(), texts.end(), fmt::format("APIController: download of {}: Succeeded", key)) -
           texts.begin();
  };
  EXPECT_LT(at("Environments/IceLab"), at("Environments/Vault"));
  EXPECT_LT(at("Environments/Vault"), static_cast<long>(texts.size()));
  EXPECT_EQ(ActiveScene(), kMenu);
  EXPECT_EQ(logins, 1);
  EXPECT_EQ(log.CountLevel(sky::LogLevel::Error), 0);
}

TEST_F(StartupFlowTest, FromAContentHostTheBarFollowsTheBytesAsTheyArrive) {
  sky::testing::ContentHost host;
  ServeBuiltContent(host, 48 * 1024);
  sky::SceneManager::LoadScene(0);
  Step();
  APIController* api = Api();
  ASSERT_NE(api, nullptr);
  std::vector<BarFrame> shown;
  ASSERT_TRUE(StepUntil(
      [&] {
        if (api->slider->activeSelf()) shown.push_back({api->progressSlider->value(), api->progressText->text()});
        return logins > 0;
      },
      30.0, true));
  int between = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i].text, fmt::format("{} %", static_cast<int>(shown[i].value * 100.0f)));
    if (i > 0) {
      EXPECT_GE(shown[i].value, shown[i - 1].value) << "the bar never goes back";
    }
    between += shown[i].value > 0.0f && shown[i].value < 1.0f;
  }
  EXPECT_GE(between, 3) << "the bar moved through the download, not in one jump";
  EXPECT_EQ(host.Requests("env_foundry.skb"), 1);
  const sky::ContentCatalog& catalog = sky::ContentCatalog::Shared();
  const sky::CatalogEntry* foundry = catalog.data().Find("Environments/Foundry");
  ASSERT_NE(foundry, nullptr);
  EXPECT_TRUE(sky::ContentCatalog::Shared().cache().Has(foundry->sha256, foundry->size)) << "kept for the next start";
  LeaveHost();
}

TEST_F(StartupFlowTest, TheLoadingScreenLeadsOnToTheMenuOnTheFirstVisitAndOnEveryLaterOne) {
  // A slow host, so the first visit's download takes a while.
  sky::testing::ContentHost host;
  ServeBuiltContent(host, 4 * 1024);
  sky::SceneManager::LoadScene(0);
  Step();
  ASSERT_EQ(sky::SceneManager::GetActiveScene().buildIndex(), 0);
  const float startedAt = sky::Time::unscaledTime();
  ASSERT_TRUE(StepUntil(
      [&] {
        EXPECT_EQ(sky::SceneManager::GetActiveScene().buildIndex(), 0) << "the menu waits for the content";
        return logins > 0;
      },
      60.0, true));
  EXPECT_GT(sky::Time::unscaledTime() - startedAt, 2.0f) << "the host was slow enough to tell";
  GameController* hub = Hub();
  APIController* api = Api();
  auto leadOn = [&](const char* visit) {
    SCOPED_TRACE(visit);
    const float readyAt = sky::Time::unscaledTime();
    ASSERT_EQ(sky::SceneManager::GetActiveScene().buildIndex(), 0);
    ASSERT_TRUE(StepUntil([] { return ActiveScene() == kMenu; }, 5.0, true));
    // Nothing left to wait for once the content is ready: the menu follows within a couple of frames.
    EXPECT_LE(sky::Time::unscaledTime() - readyAt, 0.1f);
  };
  leadOn("first visit");

  // Back through index 0, as a player leaving a run comes: the content is there already.
  sky::SceneManager::LoadScene(0);
  Step();
  leadOn("later visit");
  EXPECT_EQ(Hub(), hub) << "the first hub stays; the scene's own removed itself";
  EXPECT_EQ(Api(), api);
  EXPECT_EQ(sky::FindObjectsOfType<GameController>().size(), 1u);
  EXPECT_EQ(sky::FindObjectsOfType<APIController>().size(), 1u);
  EXPECT_EQ(logins, 1) << "no second download on the way back";
  LeaveHost();
}

TEST_F(StartupFlowTest, ThePlayButtonChoosesTheEndlessModeAndLoadsGameplay) {
  ReachMenu();
  Hub()->selectedGameMode = GameModes::Multiplayer;
  sky::Button* play = NamedButton("PlaySinglePlayer");
  ASSERT_NE(play, nullptr);
  const int clicksBefore = OneShots(AudioType::clickSFX);
  ASSERT_GE(clicksBefore, 0) << "the click sound is in the built sounds";
  Click(*play);
  EXPECT_EQ(Hub()->selectedGameMode, GameModes::Endless);
  EXPECT_EQ(OneShots(AudioType::clickSFX), clicksBefore + 1);
  ASSERT_TRUE(StepUntil([] { return Loaded("Gameplay"); }, 2.0));
  EXPECT_FALSE(Loaded(kMenu)) << "a single scene load";
}

TEST_F(StartupFlowTest, FromBuildIndexZeroThroughThePlayButtonIntoARunningSinglePlayerRun) {
  sky::PlayerPrefs::SetInt(GamePreferences::TutorialKey, 1);
  ReachMenu();
  // A list of the API controller's other than the gameplay scene's own, so it shows which one the track took.
  Api()->Environments = {"Environments/Vault", "Environments/Foundry"};
  sky::Button* play = NamedButton("PlaySinglePlayer");
  ASSERT_NE(play, nullptr);
  Click(*play);
  ASSERT_TRUE(StepUntil([] { return Loaded("Gameplay"); }, 2.0));
  Step();

  // The track plays the API controller's environments, the first one from its bundle.
  PatchManager* track = PatchManager::Instance.Get();
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->Environments, Api()->Environments);
  ASSERT_TRUE(StepUntil([] { return Loaded("Vault"); }, 5.0));
  GameController* hub = Hub();
  EXPECT_NE(hub->_saveDataManager.Get(), nullptr) << "the first scene brought the save-data service along";
  ASSERT_TRUE(StepUntil([&] { return hub->isGameStarted; }, 10.0)) << "the avatar is dressed";
  auto* movement = sky::FindObjectOfType<PlayerMovement>();
  ASSERT_NE(movement, nullptr);
  ASSERT_TRUE(StepUntil([&] { return movement->gameObject()->activeInHierarchy(); }, 5.0));

  // The first steer starts the run; distance scores from there.
  devices.Set(devices.gamepad().leftStick(), sky::Vector2(0.0f, 0.3f));
  Step(3);
  devices.Set(devices.gamepad().leftStick(), sky::Vector2(0.0f, 0.0f));
  ASSERT_TRUE(movement->HasPlayerStartedMoving());
  const float fromZ = movement->transform()->position().z;
  Step(120);
  auto* score = movement->GetComponent<ScoreManager>();
  ASSERT_NE(score, nullptr);
  EXPECT_GT(movement->transform()->position().z, fromZ + 5.0f);
  EXPECT_GT(score->Score, 0.0f);
  EXPECT_FALSE(hub->isGameOver);
  EXPECT_EQ(hub->selectedGameMode, GameModes::Endless);

  // Leaving in the middle of a held run, through index 0: the way on is not held with it, and the menu
  // starts its own music with the clock running again.
  GameplayController* controller = hub->_gameplayController.Get();
  ASSERT_NE(controller, nullptr);
  controller->PauseGame();
  controller->StartMainMeneScene();
  ASSERT_TRUE(StepUntil([] { return ActiveScene() == kMenu; }, 5.0));
  Step();
  EXPECT_EQ(sky::Time::timeScale(), 1.0f);
  SoundController* sound = hub->_soundController.Get();
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->mainSource->clip(), sound->_soundManager->ClipFor(AudioType::menuBg));
  EXPECT_TRUE(sound->mainSource->isPlaying());
  for (const auto& line : log.lines()) {
    if (line.level == sky::LogLevel::Error) ADD_FAILURE() << line.text;
  }
}

// The top row of the heads-up display (health, portrait, score, coins, pause) stays on screen without one piece
// covering another, from a wide window to a phone held upright.
TEST_F(StartupFlowTest, TheHudsTopRowFitsLandscapeAndPortraitWindows) {
  struct Rect {
    float x0, y0, x1, y1;
  };
  const char* pieces[] = {"Health", "Avatar", "Score", "Coins", "Pause"};
  const std::pair<int, int> windows[] = {{1280, 720}, {1920, 1080}, {2560, 1080}, {540, 960}, {720, 1600}};
  for (const auto& [w, h] : windows) {
    SCOPED_TRACE(fmt::format("{}x{}", w, h));
    sky::Screen::SetSize(w, h);
    sky::SceneManager::LoadScene("Gameplay");
    Step(2);
    std::vector<Rect> rects;
    for (const char* name : pieces) {
      sky::GameObject* piece = sky::GameObject::Find(fmt::format("HUD/{}", name));
      ASSERT_NE(piece, nullptr) << name;
      auto* rect = dynamic_cast<sky::RectTransform*>(piece->transform());
      ASSERT_NE(rect, nullptr) << name;
      sky::Vector3 c[4];
      rect->GetWorldCorners(c);
      rects.push_back({c[0].x, c[0].y, c[2].x, c[2].y});
      EXPECT_GE(c[0].x, 0.0f) << name;
      EXPECT_LE(c[2].x, static_cast<float>(w)) << name;
      EXPECT_LE(c[2].y, static_cast<float>(h)) << name;
    }
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size(); ++j) {
        const Rect &a = rects[i], &b = rects[j];
        const bool apart = a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
        EXPECT_TRUE(apart) << pieces[i] << " covers " << pieces[j];
      }
  }
}

// A tutorial card's knob swings the taught way as far as the ring's edge; at the end of its swing it must not
// run over the card's title or hint.
TEST_F(StartupFlowTest, TheTutorialCardsKnobSwingsClearOfTheCardsText) {
  sky::Screen::SetSize(1920, 1080);  // the reference size: one unit, one pixel
  sky::SceneManager::LoadScene("Gameplay");
  Step(2);
  auto box = [](sky::GameObject* o) {
    sky::Vector3 c[4];
    static_cast<sky::RectTransform*>(o->transform())->GetWorldCorners(c);
    return std::array<float, 4>{c[0].x, c[0].y, c[2].x, c[2].y};
  };
  sky::GameObject* hud = sky::GameObject::Find("HUD");
  ASSERT_NE(hud, nullptr);
  // Cards wait hidden until their lesson; their layout is there all the same.
  auto part = [&](int card, const char* path) -> sky::GameObject* {
    sky::Transform* t = hud->transform()->Find(fmt::format("Tutorial Card {}/{}", card, path));
    return t ? t->gameObject() : nullptr;
  };
  for (int card = 0; card < 4; ++card) {
    SCOPED_TRACE(card);
    sky::GameObject* knob = part(card, "Stick/Knob");
    sky::GameObject* title = part(card, "Title");
    sky::GameObject* hint = part(card, "Hint");
    ASSERT_TRUE(knob && title && hint);
    std::array<float, 4> k = box(knob);
    // Both ends of an up-or-down swing.
    const float top = k[3] + MobileTutorialStep::kSwing, bottom = k[1] - MobileTutorialStep::kSwing;
    EXPECT_LE(top, box(title)[1]) << "the knob's highest point reaches into the title";
    // The hint's two lines sit in the middle of its box; its glyphs start well below the box's top.
    const std::array<float, 4> h = box(hint);
    const float hintGlyphsTop = (h[1] + h[3]) * 0.5f + 2 * 28 * 0.6f;
    EXPECT_GE(bottom, hintGlyphsTop) << "the knob's lowest point reaches into the hint";
  }
}

}  // namespace
}  // namespace skyvane::test
