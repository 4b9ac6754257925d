// The main menu between runs: its music from the first frame, and the routing of the menu's buttons, which
// call OnClick with their own name. This menu offers single play; the panels, the player's name and picture
// and the race come with their own screens.
#pragma once

#include <string>

#include "platform/core/Core.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace skyvane {

class MainMenuUIController : public sky::Behaviour {
 public:
  // The first menu created.
  static inline sky::EngineRef<MainMenuUIController> Instance;

  // The game mode selection panel (may be absent).
  sky::Ref<sky::GameObject> ModePanel;
  // Leaves the game: the play time is reported first (may be absent).
  sky::Ref<sky::Button> exitButton;
  // The player's coins (may be absent).
  sky::Ref<sky::Text> coins;

  void OnClick(const std::string& buttonType);
  void PlayClickSFX();
  // Shows the coins of the player's server record.
  void UpdateCoins();
  // The exit button: the play-time tracker reports the time played, then the application quits.
  void SaveGameLogInfo02();

  void Awake() override;
  void Start() override;
  void Fields(sky::FieldVisitor& v) override {
    v("ModePanel", ModePanel);
    v("exitButton", exitButton);
    v("coins", coins);
  }

  static constexpr const char* kPlaySinglePlayer = "PlaySinglePlayer";
  static constexpr const char* kMultiplayer = "Multiplayer";
  static constexpr const char* kModeSelection = "ModeSelection";
  static constexpr const char* kCharacterSelection = "CharacterSelection";
  static constexpr const char* kGameplayScene = "Gameplay";
};

}  // namespace skyvane
