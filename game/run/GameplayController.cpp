/*
 * Runs one gameplay scene from load to game over. Awake registers the object with the game hub and
 * clears the hub's run flags; Start sets time running, starts the background audio and asks for
 * the avatar's picture. During the run, calls from outside pause it and start or stop the power-up
 * bars. ShowGameOverUI ends it: distance and achievements become totals kept in members, which are
 * sent, saved and passed to the screen for its reveal. Pictures and bundles come back through
 * callbacks that may outlast the scene, so these hold a reference and test it.
 */
#include "game/run/GameplayController.h"

#include "platform/ui/UiEvent.h"

#include <cmath>
#include <limits>
#include <span>

#include <fmt/format.h>

#include "game/achievements/AchievementsManager.h"
#include "game/backend/APIController.h"
#include "game/backend/AvatarList.h"
#include "game/backend/ResourceManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/core/SaveData.h"
#include "game/core/SoundController.h"
#include "game/run/ICountedEffect.h"
#include "game/run/GameOverUI.h"
#include "game/run/HudBars.h"
#include "game/run/ScoreManager.h"
#include "platform/content/ContentBundle.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Camera.h"
#include "platform/render/ModelAsset.h"
#include "platform/render/Texture.h"
#include "platform/ui/Image.h"
#include "platform/ui/OnScreenJoystick.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

namespace skyvane {

namespace {

// Toward zero, inside the range of the whole numbers the server and the screen take.
int32_t Whole(float value) {
  if (!std::isfinite(value)) return 0;
  const double t = std::trunc(static_cast<double>(value));
  // A double holds every 32-bit integer exactly, so these comparisons are exact. Values at or past
  // either end are clamped before the cast, which would be undefined for anything out of range.
  if (t <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (t >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(t);
}

void SetLayerRecursively(sky::Transform* t, int layer) {
  t->gameObject()->set_layer(layer);
  for (sky::Transform* child : t->children()) SetLayerRecursively(child, layer);
}

SoundController* Sound() {
  // The result is null when there is no hub or the hub has no sound controller, so callers test it
  // and go on without sound.
  GameController* hub = GameController::Current();
  return hub ? hub->_soundController.Get() : nullptr;
}

}  // namespace

void GameplayController::Awake() {
  GameController* hub = GameController::Instance();
  if (AchievementsManager* achievements = hub->_AchievementManager.Get()) {
    achievements->achievementContent = achievementContent;
  }
  hub->isGameStarted = false;
  hub->isGameOver = false;
  hub->_gameplayController = this;
  // Only a stored 1 counts as seen. A missing key reads as 0, so for a new player Start leaves the
  // joystick to the tutorial.
  tutorialSeenBefore_ = sky::PlayerPrefs::GetInt(GamePreferences::TutorialKey, 0) == 1;
}

void GameplayController::OnEnable() { EventManager::OnGameStarted.Add(this, &GameplayController::GamePlayStarted); }

void GameplayController::OnDisable() {
  EventManager::OnGameStarted.Remove(this, &GameplayController::GamePlayStarted);
}

void GameplayController::Start() {
  // The time scale is global and can still be 0 from a run that was left while paused; without
  // this the new run would start frozen.
  sky::Time::set_timeScale(1.0f);
  if (SoundController* sound = Sound()) sound->PlayAudio(AudioType::gamePlayBg);
  // A manager given earlier through SetScoreManager is kept; the scene is searched only when there
  // is none.
  if (!_scoreManager) _scoreManager = sky::FindObjectOfType<ScoreManager>();
  RequestAvatarPicture();
  // A player who has seen the tutorial steers with the floating joystick from the start; otherwise the
  // tutorial brings its own.
  if (tutorialSeenBefore_) {
    if (sky::GameObject* stick = joystick.Get()) {
      stick->SetActive(true);
      if (auto* floating = stick->GetComponent<sky::FloatingJoystick>()) floating->set_enabled(true);
    }
  }
}

void GameplayController::GamePlayStarted() {
  if (GameController* hub = GameController::Current()) hub->isGameStarted = true;
}

void GameplayController::SetScoreManager(ScoreManager* _Manager) { _scoreManager = _Manager; }

// Routines, tweens and fixed steps all run on game time, so a time scale of 0 holds the whole run.
void GameplayController::PauseGame() { sky::Time::set_timeScale(0.0f); }
// Sets 1 outright, so a different scale in force before the pause is not brought back.
void GameplayController::ResumeGame() { sky::Time::set_timeScale(1.0f); }

void GameplayController::PlayAgain() {
  sky::SceneManager::LoadScene(kGameplayBuildIndex);
  if (SoundController* sound = Sound()) {
    if (sound->_soundManager) sound->_soundManager->currentTrackIndex = 0;
  }
}

void GameplayController::StartMainMeneScene() { sky::SceneManager::LoadScene(kMainMenuBuildIndex); }

void GameplayController::PlayClickSFX() {
  if (SoundController* sound = Sound()) sound->PlayAudio(AudioType::clickSFX);
}

// ---- heads-up bars ----

sky::GameObject* GameplayController::BarPanel(PowerupType type) const {
  // BarPanel and Bar must cover the same types, since their results go to the hud functions as a
  // pair. QuantumPulse is in neither, because it shows a count and its panel is switched directly
  // in UpdatePowerupBar and RemovePowerUpBar.
  switch (type) {
    case PowerupType::SpeedIncrease:
      return SpeedPowerUpBarObject.Get();
    case PowerupType::Shield:
      return ShieldPowerUpBarObject.Get();
    case PowerupType::Magnet:
      return MagnetPowerUpBarObject.Get();
    case PowerupType::DoubleCoins:
      return AugementorPowerUpBarObject.Get();
    default:
      return nullptr;
  }
}

sky::Image* GameplayController::Bar(PowerupType type) const {
  switch (type) {
    case PowerupType::SpeedIncrease:
      return SpeedPowerUpBar.Get();
    case PowerupType::Shield:
      return ShieldPowerUpBar.Get();
    case PowerupType::Magnet:
      return MagnetPowerUpBar.Get();
    case PowerupType::DoubleCoins:
      return AugementorPowerUp.Get();
    default:
      return nullptr;
  }
}

void GameplayController::UpdatePowerupBar(sky::GameObject* powerupEffect, float powerupDuration,
                                          PowerupType ThePowerUpType) {
  switch (ThePowerUpType) {
    // These types have no bar, so they return quietly; a value the switch does not know is logged
    // instead.
    case PowerupType::None:
    case PowerupType::MineBomb:
      return;
    case PowerupType::QuantumPulse:
      // The pulse counts shots rather than time: its panel shows the count the effect writes into our label.
      // The template gets the label, so the copy the pickup makes of it has it from its first frame.
      if (sky::GameObject* panel = QuantumPowerUpBarObject.Get()) panel->SetActive(true);
      if (ICountedEffect* pulse = powerupEffect ? powerupEffect->GetComponent<ICountedEffect>() : nullptr) {
        pulse->SetCountText(QuantumPulseText);
      }
      return;
    case PowerupType::SpeedIncrease:
    case PowerupType::Shield:
    case PowerupType::Magnet:
    case PowerupType::DoubleCoins:
      hud::StartDrainingBar(Bar(ThePowerUpType), BarPanel(ThePowerUpType), powerupDuration);
      return;
    default:
      sky::Log::Error(fmt::format("ThePowerUpType: {} is out of range", static_cast<int32_t>(ThePowerUpType)));
      return;
  }
}

void GameplayController::RemovePowerUpBar(PowerupType ThePowerUpType) {
  const auto value = static_cast<int32_t>(ThePowerUpType);
  // The range is tested before the switch so that a number outside 0 to 7 is logged, while one
  // inside it that has no bar reaches the silent default.
  if (value < 0 || value > 7) {
    sky::Log::Error(fmt::format("ThePowerUpType: {} is out of range", value));
    return;
  }
  switch (ThePowerUpType) {
    case PowerupType::QuantumPulse:
      if (sky::GameObject* panel = QuantumPowerUpBarObject.Get()) panel->SetActive(false);
      return;
    case PowerupType::SpeedIncrease:
    case PowerupType::Shield:
    case PowerupType::Magnet:
    case PowerupType::DoubleCoins:
      hud::StopBar(Bar(ThePowerUpType), BarPanel(ThePowerUpType));
      return;
    default:
      return;
  }
}

void GameplayController::UpdateHealthBar(float value, float maxValue) {
  // A value of 30 out of 120 fills a quarter. A maximum of 0 shows an empty bar instead of
  // dividing by zero. The ratio is not clamped here.
  hud::TweenFill(healthBar.Get(), maxValue != 0.0f ? value / maxValue : 0.0f, 0.5f);
}

// ---- game over ----

bool GameplayController::DistanceTier(const std::vector<float>& thresholds, float d, float& tier, float& score) {
  // Finds the band that d falls in; a threshold belongs to the band it opens, and thresholds must
  // ascend. With 100, 500 and 1000, d = 600 lands in the second band: tier 2, score 600 * 2 / 10 =
  // 120. From 1000 up, the last tier, 3, applies without an upper bound. Below 100 nothing
  // matches, so the result is false and tier and score keep the values the caller passed in.
  const size_t n = thresholds.size();
  if (n == 0) return false;
  bool assigned = false;
  for (size_t i = 0; i + 1 < n; ++i) {
    if (thresholds[i] <= d && d < thresholds[i + 1]) {
      tier = static_cast<float>(i + 1);
      score = d * static_cast<float>(i + 1) / 10.0f;
      assigned = true;
    }
  }
  if (d >= thresholds[n - 1]) {
    tier = static_cast<float>(n);
    score = d * static_cast<float>(n) / 10.0f;
    assigned = true;
  }
  return assigned;
}

void GameplayController::ShowGameOverUI() {
  ScoreManager* score = _scoreManager.Get();
  if (!score) sky::Log::Warning("GameplayController: no score manager at game over; the distance counts as 0");
  distanceCovered = score ? score->GetScoreValue() : 0.0f;
  DistanceTier(distanceMultipliers, distanceCovered, distanceMultiplier, totalScore);
  achievemntMultiplier = static_cast<float>(achievementsUnlockedInSession);
  totalCoins = static_cast<float>(coins);
  // A tier score of 120 with 2 achievements gives 240, and with none unlocked it gives 0. The
  // screen does not receive this figure: GameOverUI works out its own from distance, tier and
  // count, which for a distance of 600 at tier 2 is (120 + 600) * 2 = 1440.
  totalScore = totalScore * static_cast<float>(achievementsUnlockedInSession);

  // Sending and saving come before the screen is looked up, so a scene without one still records
  // the run.
  SendRunToScoreServer(Whole(totalScore), coins);
  RequestAvatarBundle();
  // The saved record adds what it is given to the coins it holds, so it gets this run's coins: handing it the
  // balance would count every earlier run's coins again.
  SaveLocally(coins);

  GameOverUI* screen = gameOverUI.Get();
  if (!screen) {
    sky::Log::Warning("GameplayController: no game-over screen to show");
    return;
  }
  // The reveal starts now; the avatar joins the screen whenever its bundle arrives.
  screen->SetData(Whole(distanceCovered), Whole(distanceMultiplier), Whole(achievemntMultiplier), Whole(totalCoins));
  // Switched on after SetData, so the badge is already hidden and the earlier best already written
  // when the screen first shows.
  screen->gameObject()->SetActive(true);
}

// The score and the coins go to the score server (which, as the game ships, only logs the two addresses), and
// the coins join the balance of the player's server record.
void GameplayController::SendRunToScoreServer(int32_t score, int32_t runCoins) {
  GameController* hub = GameController::Current();
  APIController* api = hub ? hub->_ApiController.Get() : nullptr;
  if (!api) {
    sky::Log::Warning(fmt::format("Score server: no API controller; score {} and coins {} were not sent", score, runCoins));
    return;
  }
  api->UpdateUserScore(score);
  api->AddUserCoins(runCoins);
  // The balance held in memory is raised here directly, without waiting for an answer to the calls
  // above.
  api->PlayerServerModel.coins += runCoins;
}

void GameplayController::SaveLocally(int32_t runCoins) {
  GameController* hub = GameController::Current();
  SaveData* save = hub ? hub->_saveDataManager.Get() : nullptr;
  if (!save) {
    sky::Log::Warning("GameplayController: no save data service; the run was not saved on the device");
    return;
  }
  SaveModel record;
  record.coins = runCoins;
  // The score comes from the member, not from a parameter, so this must run after ShowGameOverUI
  // has computed totalScore.
  record.score = totalScore;
  save->SaveGameData(record);
}

// The selected avatar's picture; until it arrives (or when it cannot be had) the display keeps the picture the
// scene gives it, the built-in rig's.
void GameplayController::RequestAvatarPicture() {
  const std::string url = SelectedAvatar().large_image_url;
  if (url.empty()) {
    sky::Log::Info("GameplayController: the selected avatar has no picture; the heads-up display keeps its own");
    return;
  }
  // The callback captures a reference instead of this: the texture may arrive after the controller
  // is gone, and the test inside then drops it.
  sky::Ref<GameplayController> self(this);
  ResourceManager::Instance()->GetTexture(url, [self](DownloadContent& content) {
    if (GameplayController* controller = self.Get()) controller->OnAvatarPicture(TextureOf(content.dataToReturn));
  });
}

// The selected avatar joins the game-over screen; when its bundle cannot be had, the built-in rig does.
void GameplayController::RequestAvatarBundle() {
  const std::string url = SelectedAvatar().webgl_url;
  if (url.empty()) {
    sky::Log::Warning("Game over: no avatar is selected; the built-in rig is shown");
    ShowFallbackAtGameOver();
    return;
  }
  auto content = std::make_shared<DownloadContent>();
  content->url = url;
  sky::Ref<GameplayController> self(this);
  ResourceManager::Instance()->GetAsset(
      content,
      [self](DownloadContent& arrived) {
        GameplayController* controller = self.Get();
        if (!controller) return;  // the scene went away while the bundle was on its way
        if (auto bundle = BundleOf(arrived.dataToReturn)) controller->ShowAvatarAtGameOver(*bundle, arrived.url);
      },
      [self](const std::string&) {
        if (GameplayController* controller = self.Get()) controller->ShowFallbackAtGameOver();
      });
}

void GameplayController::OnAvatarPicture(std::shared_ptr<sky::Texture> texture) {
  sky::RawImage* image = selectedAvatarImage.Get();
  if (!image) return;
  // A null pointer fails this cast too, so a missing texture and one of another kind both clear
  // the image.
  if (dynamic_cast<sky::Texture2D*>(texture.get())) {
    image->set_texture(std::move(texture));
  } else {
    image->set_texture(nullptr);
  }
}

void GameplayController::ShowAvatarAtGameOver(const sky::ContentBundle& bundle, std::string_view bundleUrl) {
  // The local shared_ptr keeps the model alive while ShowModelAtGameOver instantiates it.
  std::shared_ptr<sky::ModelAsset> model = ResourceManager::Instance()->LoadModel(bundle, std::string(bundleUrl));
  if (!model) {
    ShowFallbackAtGameOver();
    return;
  }
  ShowModelAtGameOver(*model);
}

void GameplayController::ShowFallbackAtGameOver() {
  auto rig = sky::Resources::Load<sky::ModelAsset>(kFallbackAvatarModel);
  if (!rig) {
    sky::Log::Warning(fmt::format("Game over: no built-in avatar '{}' either; no avatar is shown", kFallbackAvatarModel));
    return;
  }
  ShowModelAtGameOver(*rig);
}

void GameplayController::ShowModelAtGameOver(const sky::ModelAsset& model) {
  // The stage is set before the avatar is made: stand on, overlay off, camera on. These changes
  // remain even when the instantiation below yields nothing.
  sky::Transform* parent = characterParent.Get();
  if (parent) parent->gameObject()->SetActive(true);
  if (sky::GameObject* overlay = overlayCanvas.Get()) overlay->SetActive(false);
  if (sky::Camera* cam = characterCam.Get()) cam->set_enabled(true);
  // One avatar on the screen: a second game over in the same scene replaces the first.
  if (sky::GameObject* shown = gameOverAvatar_.Get()) sky::DestroyImmediate(shown);
  sky::GameObject* avatar = model.Instantiate(parent);
  if (!avatar) return;
  gameOverAvatar_ = avatar;
  const int layer = sky::LayerMask::NameToLayer(kAvatarLayer);
  // By now the avatar is placed and remembered for the next replacement, so an unknown layer costs
  // only the layer change.
  if (layer < 0) {
    sky::Log::Warning(fmt::format("Game over: there is no \"{}\" layer; the avatar keeps its own", kAvatarLayer));
    return;
  }
  // Each part of the model is an object with its own layer, so setting the root alone would leave
  // the children where they were.
  SetLayerRecursively(avatar->transform(), layer);
}

void GameplayController::Fields(sky::FieldVisitor& v) {
  // The base class's fields go first. What follows are the scene's configured references; run
  // state such as coins, totalScore and gameOverAvatar_ is not handed to the visitor.
  Behaviour::Fields(v);
  v("joystick", joystick);
  v("fireButton", fireButton);
  v("SpeedPowerUpBarObject", SpeedPowerUpBarObject);
  v("MagnetPowerUpBarObject", MagnetPowerUpBarObject);
  v("ShieldPowerUpBarObject", ShieldPowerUpBarObject);
  v("QuantumPowerUpBarObject", QuantumPowerUpBarObject);
  v("AugementorPowerUpBarObject", AugementorPowerUpBarObject);
  v("healthBar", healthBar);
  v("SpeedPowerUpBar", SpeedPowerUpBar);
  v("ShieldPowerUpBar", ShieldPowerUpBar);
  v("MagnetPowerUpBar", MagnetPowerUpBar);
  v("AugementorPowerUp", AugementorPowerUp);
  v("QuantumPulseText", QuantumPulseText);
  v("selectedAvatarImage", selectedAvatarImage);
  v("achievementContent", achievementContent);
  v("overlayCanvas", overlayCanvas);
  v("characterCam", characterCam);
  v("characterParent", characterParent);
  v("gameOverUI", gameOverUI);
}

}  // namespace skyvane
