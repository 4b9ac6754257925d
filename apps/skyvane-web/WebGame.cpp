/*
 * Runs the game inside a web page and reports its state to that page as JSON. Open builds the
 * engine on top of the web app's renderer, hooks up input, focus and visibility, adds the bot
 * systems if asked and starts loading the first scene; Run then hands the app two callbacks. One
 * reads input, stores the frame's delta and picks the frame rate, the other sets the sizes and
 * steps the engine with that stored delta. Open must have succeeded before Run, since both
 * callbacks use the engine and input it creates.
 */
#include "apps/skyvane-web/WebGame.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "game/bot/AutoPilot.h"
#include "game/bot/RaceDirector.h"
#include "game/bot/RaceRecorder.h"
#include "game/bot/RunDirector.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/core/SaveData.h"
#include "game/identity/SSOHelper.h"
#include "game/run/FocusPause.h"
#include "platform/app/CorridorShowcase.h"
#include "platform/audio/AudioOutput.h"
#include "platform/input/Html5InputBackend.h"
#include "platform/input/InputSystem.h"
#include "platform/input/InputUpdateSystem.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"

namespace skyvane::web {

namespace {
constexpr int kMenuFrameRate = 30;

// A time scale of 0 counts as not flying, so a held run gets the menu's frame rate although the
// game is started and not over.
bool InRun() {
  GameController* hub = GameController::Current();
  return hub && hub->isGameStarted && !hub->isGameOver && sky::Time::timeScale() > 0.0f;
}
}  // namespace

// A bad option never stops the page: it is logged and the default stays. An option that needs a
// value but comes last fails its `next` test and ends up in the unknown-option warning.
WebOptions ParseWebOptions(int argc, char** argv) {
  WebOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--skip-tutorial") {
      o.skipTutorial = true;
    } else if (a == "--scene" && next) {
      o.scene = next;
      ++i;
    } else if (a == "--race-role" && next) {
      // Only checks the word; Open parses the kept text again into the race director.
      bot::RaceRole role;
      if (bot::ParseRaceRole(next, role)) {
        o.raceRole = next;
      } else {
        sky::Log::Warning(fmt::format("--race-role needs host, join or any, not '{}'", next));
      }
      ++i;
    } else if (a == "--race-name" && next) {
      o.raceName = next;
      ++i;
    } else if (a == "--log-level" && next) {
      if (!sky::ParseLogLevel(next, o.logLevel)) sky::Log::Warning(fmt::format("Unknown log level '{}'", next));
      ++i;
    } else if (a == "--fps" && next) {
      int fps = 0;
      const char* end = next + std::strlen(next);
      // The number has to reach the end of the text: "60fps" stops at the "f" and is refused. 0 is
      // allowed, and also turns off the lower menu rate in Frame.
      if (std::from_chars(next, end, fps).ptr == end && fps >= 0 && fps <= 240) {
        o.targetFrameRate = fps;
      } else {
        sky::Log::Warning(fmt::format("--fps needs a whole number from 0 to 240, not '{}'", next));
      }
      ++i;
    } else {
      sky::Log::Warning(fmt::format("Unknown page option '{}' ignored", a));
    }
  }
  return o;
}

WebGame::WebGame() = default;
WebGame::~WebGame() = default;

// Returns false before anything else is built if the web app cannot start. The order matters: the
// render system needs the app's renderer, and the focus callback uses `input_`, so both exist
// before they are handed on.
bool WebGame::Open(const WebOptions& options) {
  using namespace sky;
  Log::SetLevel(options.logLevel);
  requestedFps_ = options.targetFrameRate;
  WebAppConfig config;
  config.targetFrameRate = options.targetFrameRate;
  if (!app_.Init(config)) return false;
  engine_ = std::make_unique<Engine>();
  ProjectSettings::Load();
  AudioOutput::OpenDevice();
  engine_->GetOrAddSystem<RenderSystem>().SetBackend(&app_.renderer());
  input_ = std::make_unique<Html5InputBackend>(config.canvasSelector, InputSystem::Main());
  InputUpdateSystem::EnsureFor(InputSystem::Main());
  // The game's policy on a lost focus (the run is held) lives with the run; the page only reports focus.
  engine_->GetOrAddSystem<FocusPause>();
  app_.onFocusChanged = [this](bool focus) {
    // A key let go while the page has no focus sends no key-up here, so without this it would stay
    // held after the player returns.
    if (!focus) input_->ReleaseAll();
    engine_->SetApplicationFocus(focus);
  };
  app_.onHidden = [this](bool hidden) {
    hidden_ = hidden;
    engine_->SetApplicationPause(hidden);
    // What was set so far is written before the browser may discard a hidden tab.
    if (hidden) PlayerPrefs::Save();
  };
  // Set before the first scene is loaded, so that scene already finds the tutorial marked as seen.
  if (options.skipTutorial) PlayerPrefs::SetInt(GamePreferences::TutorialKey, 1);
  // A race role takes effect only together with autoplay; alone it is ignored.
  if (options.autoplay && !options.raceRole.empty()) {
    raceDirector_ = &engine_->GetOrAddSystem<bot::RaceDirector>();
    bot::ParseRaceRole(options.raceRole, raceDirector_->role);
    // A page stays open for the next race.
    raceDirector_->races = 0;
    raceDirector_->playerName = options.raceName;
    engine_->GetOrAddSystem<bot::AutoPilot>();
    raceRecorder_ = &engine_->GetOrAddSystem<bot::RaceRecorder>();
  } else if (options.autoplay) {
    engine_->GetOrAddSystem<bot::RunDirector>();
    engine_->GetOrAddSystem<bot::AutoPilot>();
  }
  LoadFirstScene(options.scene);
  return true;
}

// The delta travels between the callbacks in `pendingDelta_`, because the drawing callback is
// given only the renderer and size. Sizes are set before the step so the engine's frame works with
// the current canvas.
void WebGame::Run() {
  app_.Run([this](float delta) { Frame(delta); },
           [this](sky::GlRenderer&, int width, int height) {
             sky::Screen::SetSize(width, height);
             input_->SetCanvasSize(width, height, app_.cssWidth(), app_.cssHeight());
             engine_->Step(pendingDelta_);
             if (engine_->quitRequested()) app_.services().Quit();
           });
}

void WebGame::Frame(float delta) {
  pendingDelta_ = delta;
  input_->Update();
  // The engine's own target rate wins over the page's when it is set. With 60 requested and no
  // engine target, flying runs at 60 and menus at 30; an engine target of 20 stays 20 in both.
  int cap = sky::Time::targetFrameRate() > 0 ? sky::Time::targetFrameRate() : requestedFps_;
  // Menus, the pause menu and the game-over screen move little: they need fewer frames than flying does.
  if (!InRun() && requestedFps_ > 0 && (cap <= 0 || cap > kMenuFrameRate)) cap = kMenuFrameRate;
  app_.SetTargetFrameRate(cap);
}

// Can be asked before the game's objects exist: a missing controller, save or identity gives
// false, 0 or an empty text. "racesFinished" appears only when the bot races.
std::string WebGame::Status() const {
  nlohmann::json j;
  const sky::Scene active = sky::SceneManager::GetActiveScene();
  j["scene"] = active.IsValid() ? active.name() : std::string();
  GameController* hub = GameController::Current();
  j["isGameStarted"] = hub && hub->isGameStarted;
  j["isGameOver"] = hub && hub->isGameOver;
  SaveData* save = hub ? hub->_saveDataManager.Get() : nullptr;
  j["bestScore"] = save && save->savedState ? save->savedState->score : 0.0f;
  j["coins"] = save && save->savedState ? save->savedState->coins : 0;
  SSOHelper* identity = SSOHelper::Instance();
  j["username"] = identity ? identity->Username : std::string();
  j["loggedIn"] = identity && identity->isLoggedIn();
  if (raceDirector_) j["racesFinished"] = raceDirector_->racesFinished();
  j["frames"] = app_.frameCount();
  j["fps"] = app_.targetFrameRate();
  j["measuredFps"] = app_.measuredFps();
  const sky::RenderStats& drawn = app_.renderStats();
  j["render"] = {{"views", drawn.views}, {"drawCalls", drawn.drawCalls}, {"triangles", drawn.triangles}};
  // The buttons a player can press now, by name, at their centres in the canvas's CSS pixels (what a
  // pointer event on the page uses), so a page test clicks where a player would.
  nlohmann::json buttons = nlohmann::json::array();
  // Converts drawable pixels to CSS pixels, which differ on high-density screens. The max keeps a
  // canvas without a size from dividing by zero.
  const double toCssX = app_.cssWidth() / std::max(1, app_.drawableWidth());
  const double toCssY = app_.cssHeight() / std::max(1, app_.drawableHeight());
  for (sky::Button* b : sky::FindObjectsOfType<sky::Button>()) {
    if (!b->gameObject()->activeInHierarchy() || !b->IsInteractable()) continue;
    auto* rect = dynamic_cast<sky::RectTransform*>(b->transform());
    if (!rect) continue;
    sky::Vector3 corners[4];
    rect->GetWorldCorners(corners);
    // Corners 0 and 2 lie opposite each other, so their average is the centre. The y is then
    // flipped, as CSS counts down from the top: with a drawable height of 1200, a scale of 0.5 and
    // mid.y at 900, y is 150.
    const sky::Vector3 mid = (corners[0] + corners[2]) * 0.5f;
    buttons.push_back({{"name", b->gameObject()->name()},
                       {"x", mid.x * toCssX},
                       {"y", (app_.drawableHeight() - mid.y) * toCssY}});
  }
  // Needs the button as well as the scene name, so it stays false while the menu is loaded but its
  // play button cannot be pressed. It must be worked out before `buttons` is moved into the result
  // below.
  j["menuReady"] = j["scene"] == "Main Menu" &&
                   std::any_of(buttons.begin(), buttons.end(), [](const nlohmann::json& b) {
                     return b["name"] == "PlaySinglePlayer";
                   });
  j["buttons"] = std::move(buttons);
  return j.dump();
}

// Gives the form of the record that the headless summary holds under "races", and an empty array
// when no race was set up, so the page can parse the answer either way.
std::string WebGame::RaceRecord() const {
  return raceRecorder_ ? raceRecorder_->Record(false).dump() : std::string("[]");
}

}  // namespace skyvane::web
