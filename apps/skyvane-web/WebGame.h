// The game in a browser page: the canvas's WebGL2 context and animation frames, the engine with Web Audio and
// the page's input devices, the first scene of the build, the pause when the tab is hidden or loses focus,
// and the page bridge (the login's page operations). The wasm's main opens it and hands the frame loop to the
// page; it lives as long as the page does.
#pragma once

#include <memory>
#include <string>

#include "platform/app/WebApp.h"
#include "platform/core/Core.h"

namespace sky {
class Html5InputBackend;
}
namespace skyvane::bot {
class RaceDirector;
class RaceRecorder;
}  // namespace skyvane::bot

namespace skyvane::web {

struct WebOptions {
  std::string scene;  // empty: the first scene of the build
  bool autoplay = false;
  bool skipTutorial = false;  // marks the tutorial as seen, as a player who has flown before
  // With autoplay: the bot races through the room browser instead of flying single runs (host, join or any),
  // under this name (empty: the game's guest name). The room server is the page's roomServerUrl.
  std::string raceRole;
  std::string raceName;
  sky::LogLevel logLevel = sky::LogLevel::Info;
  int targetFrameRate = 60;
};

// Reads the options the page passes as arguments (--scene NAME, --autoplay, --skip-tutorial, --log-level LEVEL,
// --fps N, --race-role ROLE, --race-name NAME); an unknown or malformed one is logged and skipped, since a page's address is anybody's to edit.
WebOptions ParseWebOptions(int argc, char** argv);

class WebGame {
 public:
  WebGame();
  ~WebGame();

  // Opens the canvas and starts the first scene; false (logged) when the browser has no WebGL2.
  bool Open(const WebOptions& options);
  // Hands the frames to the browser.
  void Run();

  // What the page (and its tests) can read of the game: a JSON object with the scene, the run flags, the
  // best score, the player's name and whether they are logged in.
  std::string Status() const;
  // The races of an autoplay race session as this device saw them (the same record the headless runner
  // writes), so they can be laid beside another device's; "[]" when the session does not race.
  std::string RaceRecord() const;

 private:
  void Frame(float delta);

  sky::WebApp app_;
  std::unique_ptr<sky::Engine> engine_;
  std::unique_ptr<sky::Html5InputBackend> input_;
  bot::RaceDirector* raceDirector_ = nullptr;
  bot::RaceRecorder* raceRecorder_ = nullptr;
  int requestedFps_ = 60;
  float pendingDelta_ = 0.0f;
  bool hidden_ = false;
};

}  // namespace skyvane::web
