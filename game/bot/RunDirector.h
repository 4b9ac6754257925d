// Takes an autoplay session from the first scene to play and back into play after every death, the way a
// player would: it clicks the main menu's single-player button, and after a death it waits for the game-over
// screen's restart button to grow into view and clicks it (a mouse click through the interface, so the
// screen's own button binding does the work). Where the screens are not there it takes the shortest path the
// game itself would take and says so: "Gameplay" loaded directly, or the gameplay controller's play again.
#pragma once

#include <memory>
#include <string>

#include "game/bot/ButtonClicker.h"
#include "platform/core/Core.h"

namespace sky {
class Button;
}

namespace skyvane::bot {

class RunDirector : public sky::EngineSystem {
 public:
  RunDirector();
  ~RunDirector() override;

  // Before the pilot and the input update: a click queued here lands in this frame.
  int Order() const override { return -1200; }
  void OnFrameStart() override;
  void OnEngineShutdown() override;

  // How the session reached gameplay: "menu" (the single-player button), "direct" (the menu did not offer
  // single play), or "" while it has not.
  const std::string& startPath() const { return startPath_; }
  int restarts() const { return restarts_; }
  // How each restart was made: clicks on the button, presses of the button without a click, and calls of
  // the controller's play again when the screen had no restart button.
  int restartClicks() const { return clicks_; }
  int restartPresses() const { return presses_; }
  int restartCalls() const { return calls_; }

  // Seconds of real time the first scenes get to bring up a menu with single play.
  double menuPatience = 15.0;
  // Seconds after a death for the restart button to appear.
  double restartPatience = 12.0;
  // Seconds a click or press gets to reload the scene before the next way is tried.
  double reloadPatience = 1.5;

  static constexpr const char* kGameplayScene = "Gameplay";
  static constexpr const char* kMenuScene = "Main Menu";
  static constexpr const char* kSinglePlayButton = "PlaySinglePlayer";

 private:
  enum class Phase { Starting, Playing, GameOver, Reloading };

  void Start(double now);
  void LoadDirectly();
  void WatchPlay(double now);
  void WatchGameOver(double now);
  void WatchReload(double now);
  // Moves the mouse over the button and presses; the release follows next frame. Whether the click reached
  // the button is noted (a listener of its own on the button), so a button that takes clicks but does
  // nothing can be told from a click that missed.
  void Click(sky::Button& button);
  sky::Button* FindNamedButton(const char* name) const;
  sky::Button* RestartButton() const;
  int GameplaySceneHandle() const;

  ButtonClicker clicker_;
  double menuClickAt_ = -1.0;
  Phase phase_ = Phase::Starting;
  std::string startPath_;
  double phaseSince_ = 0.0;
  double began_ = -1.0;
  int sceneHandle_ = 0;
  int restarts_ = 0;
  int clicks_ = 0;
  int presses_ = 0;
  int calls_ = 0;
  // Which way of restarting the reload waits on: 0 click, 1 press, 2 call.
  int reloadTry_ = 0;
  bool menuClicked_ = false;
  int64_t lastSearchFrame_ = -1000;
};

}  // namespace skyvane::bot
