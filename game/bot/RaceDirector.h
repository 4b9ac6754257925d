// Takes an autoplay session into races the way a player does: the main menu's race button, then in the room
// browser either "Create Room" or a listed room's "Join" (as its role says), and after each race the end
// screen's "Race Again", back to the browser. The pilot flies the race itself. When the race scene sends the
// player back to the browser (nobody came, the server went away), it picks a room again. After the races it
// was asked for, it ends the session.
#pragma once

#include <string>

#include "game/bot/ButtonClicker.h"
#include "game/bot/RaceRole.h"
#include "platform/core/Core.h"

namespace sky {
class Button;
}

namespace skyvane {
class GameplayControllerMultiplayer;
class RoomUIController;
}  // namespace skyvane

namespace skyvane::bot {

class RaceDirector : public sky::EngineSystem {
 public:
  using Role = RaceRole;

  // Before the input update, as the run director.
  int Order() const override { return -1200; }
  void OnFrameStart() override;
  void OnEngineShutdown() override;

  Role role = Role::Any;
  // Races to finish before the session ends; 0: as many as the session has time for.
  int races = 1;
  // The name the bot races under (the identity holder's user name); empty: the game's own guest name.
  std::string playerName;
  // Seconds a "join anything" bot looks for a room before it makes its own.
  double browsePatience = 3.0;
  // Seconds the end screen stays before the next step.
  double endScreenSeconds = 3.0;

  int racesFinished() const { return finished_; }
  // Whether the director has asked the session to end.
  bool done() const { return done_; }

  static constexpr const char* kRaceButton = "Multiplayer";
  static constexpr const char* kCreateButton = "Create Room";
  static constexpr const char* kRaceAgainButton = "Race Again";

 private:
  enum class Phase { Menu, Browser, Racing, EndScreen };

  void InMenu(double now);
  void InBrowser(double now);
  void InRace(double now);
  void AtEndScreen(double now);
  sky::Button* Named(const char* name) const;
  sky::Button* JoinableRow() const;
  void Enter(Phase phase, double now);

  ButtonClicker clicker_;
  Phase phase_ = Phase::Menu;
  double since_ = 0;
  double lastClick_ = -1e9;
  int finished_ = 0;
  bool done_ = false;
  bool named_ = false;
};

}  // namespace skyvane::bot
