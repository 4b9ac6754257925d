#include "game/frontend/MainMenuUIController.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "game/avatars/NFTSelectionUIController.h"
#include "game/backend/APIController.h"
#include "game/backend/ResourceManager.h"
#include "game/backend/ApplicationFocusTracker.h"
#include "game/core/AudioType.h"
#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/core/SaveData.h"
#include "game/core/SoundController.h"
#include "game/frontend/PanelsManager.h"
#include "game/identity/SSOHelper.h"
#include "game/identity/SSOHelperAndroid.h"
#include "game/identity/SSOLogin.h"
#include "game/identity/ProfileRecords.h"
#include "platform/app/AppServices.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiEvent.h"

namespace skyvane {

namespace {
SoundController* Sound() {
  GameController* hub = GameController::Current();
  return hub ? hub->_soundController.Get() : nullptr;
}

APIController* Api() {
  GameController* hub = GameController::Current();
  return hub ? hub->_ApiController.Get() : nullptr;
}

void Show(sky::Ref<sky::Image>& image, bool shown) {
  if (sky::Image* i = image.Get()) i->gameObject()->SetActive(shown);
}

// The profile picture's address, if the phone login holds a profile with one.
std::string ProfilePictureUrl() {
  SSOHelperAndroid* android = SSOHelperAndroid::Instance();
  return android && android->hasProfileData ? android->ProfileData.picture : std::string();
}

// Exactly ".gif" at the end: an upper-case ".GIF" is fetched as a still picture.
bool IsGifAddress(const std::string& url) {
  const size_t query = url.find_first_of("?#");
  const std::string path = url.substr(0, query);
  return path.size() >= 4 && path.compare(path.size() - 4, 4, ".gif") == 0;
}
}  // namespace

void MainMenuUIController::Fields(sky::FieldVisitor& v) {
  v("ModePanel", ModePanel);
  v("coins", coins);
  v("highScore", highScore);
  v("userName", userName);
  v("exitButton", exitButton);
  v("userLoginButton", userLoginButton);
  v("userImage", userImage);
  v("defaultImage", defaultImage);
  v("SoundToggle", SoundToggle);
  v("Buttons", Buttons);
}

void MainMenuUIController::Awake() {
  if (!Instance) Instance = this;
}

void MainMenuUIController::OnEnable() {
  EventManager::OnLogin.Add(this, &MainMenuUIController::SetPlayerModel);
  // A sign-in that finishes while the menu is up (the silent one of a start, say) brings the server's record:
  // without these the menu kept showing the coins and best score it opened with.
  EventManager::OnLogin.Add(this, &MainMenuUIController::UpdateCoins);
  EventManager::OnLogin.Add(this, &MainMenuUIController::UpdateHighScore);
  EventManager::OnUserProfileLoaded.Add(this, &MainMenuUIController::SetPlayerProfileImage);
  SetPlayerModel();
}

void MainMenuUIController::OnDisable() {
  EventManager::OnLogin.Remove(this, &MainMenuUIController::SetPlayerModel);
  EventManager::OnLogin.Remove(this, &MainMenuUIController::UpdateCoins);
  EventManager::OnLogin.Remove(this, &MainMenuUIController::UpdateHighScore);
  EventManager::OnUserProfileLoaded.Remove(this, &MainMenuUIController::SetPlayerProfileImage);
}

void MainMenuUIController::Start() {
  // A run left from its pause menu may have held the clock.
  sky::Time::set_timeScale(1.0f);
  if (SoundController* sound = Sound()) sound->PlayAudio(AudioType::menuBg);
  if (sky::Button* exit = exitButton.Get()) exit->onClick.AddListener(this, &MainMenuUIController::SaveGameLogInfo02);
  if (sky::Button* login = userLoginButton.Get()) {
    login->onClick.AddListener([] {
      if (SSOLogin* overlay = SSOLogin::Instance()) overlay->HandleLoginUI();
    });
  }
  if (sky::Toggle* toggle = SoundToggle.Get()) {
    toggle->SetIsOnWithoutNotify(GamePreferences::IsMusicOn());
    toggle->onValueChanged.AddListener(this, &MainMenuUIController::OnMusicClicked);
  }
  UpdateCoins();
  UpdateHighScore();
}

void MainMenuUIController::SaveGameLogInfo02() {
  if (ApplicationFocusTracker* tracker = ApplicationFocusTracker::Instance()) {
    tracker->LogTime();
    return;
  }
  // Without the tracker there is no time to report; the button still leaves the game.
  sky::Log::Warning("No play-time tracker: quitting without the play-time event");
  sky::Engine::Current().Quit();
}

void MainMenuUIController::PlayClickSFX() {
  if (SoundController* sound = Sound()) sound->PlayAudio(AudioType::clickSFX);
}

void MainMenuUIController::OnClick(const std::string& buttonType) {
  PlayClickSFX();
  // The panel buttons carry the panel's name; their order is the panel list's.
  static constexpr const char* kPanels[] = {"Leaderboards", "CharacterSelection", "Achievements", "Settings",
                                            "Tooltips"};
  if (buttonType == kCharacterSelection) {
    // The selection panel outlives the menu (the loading screen waits for its downloads), so it is found
    // rather than held in the menu's panel list.
    if (NFTSelectionUIController* selection = NFTSelectionUIController::Instance()) selection->Open();
    else sky::Log::Warning("MainMenuUIController: there is no avatar selection panel to open");
    return;
  }
  for (int index = 0; index < static_cast<int>(std::size(kPanels)); ++index) {
    if (buttonType != kPanels[index]) continue;
    GameController* hub = GameController::Current();
    if (PanelsManager* panels = hub ? hub->_PanelsManager.Get() : nullptr) panels->OpenPanel(index);
    return;
  }
  if (buttonType == kPlaySinglePlayer) {
    GameController::Instance()->selectedGameMode = GameModes::Endless;
    sky::SceneManager::LoadScene(kGameplayScene);
  } else if (buttonType == kMultiplayer) {
    // The race starts from the menu avatar's start animation, which opens the room browser.
    GameController::Instance()->selectedGameMode = GameModes::Multiplayer;
  } else if (buttonType == kModeSelection) {
    if (sky::GameObject* panel = ModePanel.Get()) panel->SetActive(true);
  } else if (buttonType == kCharacterSelection) {
    // The selection panel outlives the menu (the loading screen waits for its downloads), so it is found
    // rather than referenced from the menu's scene.
    if (NFTSelectionUIController* selection = NFTSelectionUIController::Instance()) selection->Open();
    else sky::Log::Warning("MainMenuUIController: there is no avatar selection panel to open");
  }
}

void MainMenuUIController::OnMusicClicked(bool isOn) {
  GamePreferences::SetMusic(isOn ? 0 : 1);
  // Storing the choice alone left the music playing until the next start.
  if (SoundController* sound = Sound()) sound->MuteMusic(!isOn);
}

void MainMenuUIController::ShowCount(sky::Ref<sky::Text>& text, int64_t value) {
  if (sky::Text* label = text.Get()) label->set_text(fmt::format("{}", value));
}

void MainMenuUIController::UpdateCoins() {
  // The server's record when the player is signed in to it. Without one (a guest, or no score server) the
  // menu showed 0 after every restart although the device keeps the coins: it shows the device's record.
  GameController* hub = GameController::Current();
  APIController* api = Api();
  int64_t shown = 0;
  if (api && hub && hub->isPlayerLoggedIn) {
    shown = api->PlayerServerModel.coins;
  } else if (SaveData* save = hub ? hub->_saveDataManager.Get() : nullptr; save && save->savedState) {
    shown = save->savedState->coins;
  }
  ShowCount(coins, shown);
}

void MainMenuUIController::UpdateHighScore() {
  int64_t best = 0;
  if (APIController* api = Api()) best = api->PlayerServerModel.highScore;
  GameController* hub = GameController::Current();
  if (SaveData* save = hub ? hub->_saveDataManager.Get() : nullptr; save && save->savedState) {
    best = std::max<int64_t>(best, std::llround(save->savedState->score));
  }
  ShowCount(highScore, best);
}

void MainMenuUIController::ResetToInitialPos() {
  if (sky::GameObject* group = Buttons.Get()) {
    group->SetActive(false);
    group->SetActive(true);
  }
  PlayClickSFX();
}

void MainMenuUIController::SetPlayerModel() {
  std::string name;
  SSOHelperAndroid* android = SSOHelperAndroid::Instance();
  if (android && android->hasProfileData) name = android->ProfileData.username;
  // Without the phone login (the browser build, or a profile without a name) the identity holder's name shows;
  // it used to leave the label empty.
  if (name.empty()) {
    if (SSOHelper* helper = SSOHelper::Instance()) {
      if (helper->Username.empty()) helper->Username = MakeGuestName();
      name = helper->Username;
    }
  }
  if (sky::Text* label = userName.Get()) label->set_text(name);
  SetPlayerProfileImage();
}

void MainMenuUIController::TakeThankYouImages() {
  if (SSOLogin* overlay = SSOLogin::Instance()) {
    ThankyouUserImage = overlay->ThankyouUserImage;
    ThankyouUserImageDefault = overlay->ThankyouUserImageDefault;
  }
}

void MainMenuUIController::ShowPicture(bool picture) {
  Show(defaultImage, !picture);
  Show(ThankyouUserImageDefault, !picture);
  Show(userImage, picture);
  Show(ThankyouUserImage, picture);
}

void MainMenuUIController::GiveSprite(const std::shared_ptr<sky::Sprite>& sprite) {
  if (sky::Image* image = userImage.Get()) image->set_sprite(sprite);
  if (sky::Image* image = ThankyouUserImage.Get()) image->set_sprite(sprite);
}

void MainMenuUIController::SetPlayerProfileImage() {
  TakeThankYouImages();
  const std::string url = ProfilePictureUrl();
  if (!url.empty()) {
    ShowPicture(true);
    sky::Log::Info("Image not null");
    if (!IsGifAddress(url)) {
      // Through the avatars' cache: each menu visit would otherwise fetch the same picture again. A failed
      // fetch leaves the picture as it was.
      if (!IsFetchablePictureUrl(url)) return;
      sky::Ref<MainMenuUIController> self(this);
      ResourceManager::Instance()->GetTexture(url, [self](DownloadContent& content) {
        if (MainMenuUIController* menu = self.Get()) menu->ApplyDownloadedImage(TextureOf(content.dataToReturn));
      });
    } else {
      DownloadGIFObj(url);
    }
  } else {
    ShowPicture(false);
  }
  SSOHelper* helper = SSOHelper::Instance();
  if (!helper || !helper->UserProfileSprt) return;
  if (sky::Image* image = userImage.Get()) {
    Show(defaultImage, false);
    image->gameObject()->SetActive(true);
    image->set_sprite(helper->UserProfileSprt);
  }
  if (sky::Image* image = ThankyouUserImage.Get()) {
    image->set_sprite(helper->UserProfileSprt);
    Show(ThankyouUserImageDefault, false);
    image->gameObject()->SetActive(true);
  }
}

void MainMenuUIController::ApplyDownloadedImage(std::shared_ptr<sky::Texture2D> content) {
  if (!content) return;
  sky::Log::Info("Setting Image");
  std::shared_ptr<sky::Sprite> sprite = sky::Sprite::Create(std::move(content), sky::Rect(), {0.5f, 0.5f});
  TakeThankYouImages();
  GiveSprite(sprite);
  if (SSOHelper* helper = SSOHelper::Instance()) helper->UserProfileSprt = sprite;
}

void MainMenuUIController::DownloadGIFObj(const std::string& Url) {
  sky::Log::Info("Downloading Gif");
  StartCoroutine(DownloadGif(Url));
}

sky::Routine MainMenuUIController::DownloadGif(std::string Url) {
  if (sky::AppServices::Current().internetReachability() == sky::NetworkReachability::NotReachable) co_return;
  if (!IsFetchablePictureUrl(Url)) co_return;
  // The bytes come once per run from the avatars' cache; every menu visit decodes its middle frame again, so
  // nothing but the file is held between visits.
  sky::Ref<MainMenuUIController> self(this);
  auto finished = std::make_shared<bool>(false);
  ResourceManager::Instance()->GetBytes(
      Url,
      [self, finished](DownloadContent& content) {
        *finished = true;
        DownloadedBytes bytes = BytesOf(content.dataToReturn);
        if (MainMenuUIController* menu = self.Get(); menu && bytes) menu->PlayGif(*bytes);
      },
      [finished](const std::string&) { *finished = true; });
  bool* over = finished.get();
  co_await sky::WaitUntil([over] { return *over; });
}

bool MainMenuUIController::PlayGif(const std::string& _bytes) {
  sky::Log::Info("here");
  sky::GifAnimation gif;
  std::string error;
  if (!gif.Decode({reinterpret_cast<const uint8_t*>(_bytes.data()), _bytes.size()}, error, kGifLimits)) {
    // A broken picture must not leave an empty frame where the face should be.
    sky::Log::Warning(fmt::format("The profile picture is not a usable GIF ({}); the placeholder stays", error));
    TakeThankYouImages();
    ShowPicture(false);
    return false;
  }
  // Only the middle frame is ever shown, so only that one is composed.
  const int middle = gif.frameCount() / 2;
  std::vector<uint8_t> rgba;
  gif.ComposeFrame(middle, rgba);
  auto texture = std::make_shared<sky::Texture2D>();
  texture->SetPixelsTopDown(gif.width(), gif.height(), rgba);
  TakeThankYouImages();
  GiveSprite(sky::Sprite::Create(std::move(texture), sky::Rect(), {0.5f, 0.5f}));
  return true;
}

}  // namespace skyvane
