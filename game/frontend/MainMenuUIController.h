// The main menu between runs: the player's name, picture, coins and best score, the menu music and its switch,
// and the routing of the menu's buttons, which call OnClick with their own name. The picture may be an
// animated GIF from the profile; the menu shows its middle frame as a still.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Core.h"
#include "platform/render/GifDecoder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace skyvane {

class MainMenuUIController : public sky::Behaviour {
 public:
  // The first menu created.
  static inline sky::EngineRef<MainMenuUIController> Instance;

  // The game mode selection panel (may be absent).
  sky::Ref<sky::GameObject> ModePanel;
  sky::Ref<sky::Text> coins;
  sky::Ref<sky::Text> highScore;
  sky::Ref<sky::Text> userName;
  // Leaves the game: the play time is reported first (may be absent).
  sky::Ref<sky::Button> exitButton;
  sky::Ref<sky::Button> userLoginButton;
  sky::Ref<sky::Image> userImage;
  sky::Ref<sky::Image> defaultImage;
  // The same pair on the login overlay's thank-you panel, taken from the overlay each time the picture is set.
  sky::Ref<sky::Image> ThankyouUserImage;
  sky::Ref<sky::Image> ThankyouUserImageDefault;
  // The menu's music switch.
  sky::Ref<sky::Toggle> SoundToggle;
  // The menu's button group; its entry animations replay when it is shown again.
  sky::Ref<sky::GameObject> Buttons;

  void OnClick(const std::string& buttonType);
  void PlayClickSFX();
  // The exit button: the play-time tracker reports the time played, then the application quits.
  void SaveGameLogInfo02();
  void OnMusicClicked(bool isOn);
  // Shows the coins of the player's server record, or of the device's save record when there is no server
  // record (not signed in to the score server).
  void UpdateCoins();
  // The best score this player has reached: the server's record or this device's, whichever is higher.
  void UpdateHighScore();
  void ResetToInitialPos();

  void SetPlayerModel();
  void SetPlayerProfileImage();
  void ApplyDownloadedImage(std::shared_ptr<sky::Texture2D> content);
  void DownloadGIFObj(const std::string& Url);
  sky::Routine DownloadGif(std::string Url);
  // Decodes a GIF and shows its middle frame; false (placeholders shown) when the bytes are not a usable GIF.
  bool PlayGif(const std::string& _bytes);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Fields(sky::FieldVisitor& v) override;

  static constexpr const char* kPlaySinglePlayer = "PlaySinglePlayer";
  static constexpr const char* kMultiplayer = "Multiplayer";
  static constexpr const char* kModeSelection = "ModeSelection";
  static constexpr const char* kCharacterSelection = "CharacterSelection";
  static constexpr const char* kGameplayScene = "Gameplay";

  // Profile pictures come from outside: an animated one is held to these before anything is made of it.
  static constexpr sky::GifLimits kGifLimits{512, 200, 16ull << 20};

 private:
  // Shows the picture pair (true) or the placeholder pair (false), on the menu and on the thank-you panel.
  void ShowPicture(bool picture);
  void TakeThankYouImages();
  void GiveSprite(const std::shared_ptr<class sky::Sprite>& sprite);
  void ShowCount(sky::Ref<sky::Text>& text, int64_t value);
};

}  // namespace skyvane
