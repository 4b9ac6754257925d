// The single-player controller: the game-over flow from distance tier and achievements to the server line,
// the save and the screen; the avatar shown at game over; the joystick on the first frame whatever order the
// scene's first frames take; play again.
#include <gtest/gtest.h>

#include <fmt/ranges.h>

#include "game/achievements/Achievements.h"
#include "game/achievements/AchievementsManager.h"
#include "game/backend/APIController.h"
#include "game/core/EventManager.h"
#include "game/core/SaveData.h"
#include "game/core/SoundController.h"
#include "game/core/SoundManager.h"
#include "game/powerups/QuantumPulse.h"
#include "platform/content/BundleWriter.h"
#include "platform/content/ContentBundle.h"
#include "platform/render/Camera.h"
#include "platform/render/Texture.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "tests/game_run/RunFixture.h"

namespace skyvane::test {
namespace {

// Plays single-player runs to their end and around again, mostly through the controller's own
// calls, and checks what reaches the score, the save, the screen and the hub. The set-ups range
// from a bare controller with a score manager and a screen, through one with the avatar's parent,
// camera and HUD, to the whole gameplay scene that LoadGameplay brings in. Components that need a
// setting as they start are made on an inactive object and switched on once filled. The hub, the
// save and the stored preferences outlast a single run, so cases add to them or wipe them first.
class GameOverFlowTest : public RunTest {
 protected:
  void SetUp() override {
    hub = GameController::Instance();
    sky::GameObject* saveHost = sky::GameObject::Create("SaveData");
    // Inactive until the key is set, so that SaveData starts with RunSave, the key the test reads
    // back from the preferences.
    saveHost->SetActive(false);
    save = saveHost->AddComponent<SaveData>();
    save->savedDataString = "RunSave";
    saveHost->SetActive(true);
    Step();
  }

  // A fresh run scene's controller with its game-over screen and a score manager at `distance`.
  GameplayController* RunEndingAt(float distance, int coinsCollected) {
    sky::GameObject* screenObject = sky::GameObject::CreateWithTransform("GameOver", sky::ComponentTypeOf<sky::RectTransform>());
    screenObject->SetActive(false);
    screen = screenObject->AddComponent<GameOverUI>();
    for (auto* label : {&screen->distaceCoveredText, &screen->distanceMultiplierText, &screen->achivementsMultiplierText,
                        &screen->coinsText, &screen->scoreText})
      *label = sky::GameObject::CreateWithTransform("Label", sky::ComponentTypeOf<sky::RectTransform>(),
                                                    screenObject->transform())
                   ->AddComponent<sky::Text>();
    auto* run = sky::GameObject::Create("Gameplay")->AddComponent<GameplayController>();
    run->gameOverUI = screen;
    sky::GameObject* avatar = sky::GameObject::Create("Player");
    avatar->SetActive(false);
    auto* scoring = avatar->AddComponent<ScoreManager>();
    avatar->SetActive(true);
    Step();
    // The test assigns no score manager; the controller has to have found this one during the
    // step, or it would have no distance to score from.
    EXPECT_EQ(run->_scoreManager.Get(), scoring);
    scoring->Score = distance;
    run->coins = coinsCollected;
    return run;
  }

  SaveData* save = nullptr;
  GameOverUI* screen = nullptr;
};

// Two scores come from one run. The one sent is distance x tier / 10 x achievements; the one shown
// uses 1 + tier / 10 as the factor instead. For 4200 at tier 2 with 3 achievements that is 4200 x
// 0.2 x 3 = 2520 against 4200 x 1.2 x 3 = 15120, and at tier 0 the sent score is 0 while 999 is
// shown.
TEST_F(GameOverFlowTest, TheScoreIsTheDistanceTierTimesTheAchievementsAndTheScreenShowsWhatItsLabelsPromise) {
  struct Case {
    float distance;
    int achievements;  // the session count: 1 + the achievements completed
    int tier;
    int sent;  // to the score server, and saved
    const char* tierLabel;
    const char* shown;
  };
  const Case cases[] = {
      {999.0f, 1, 0, 0, "x1.0", "999"},
      {1000.0f, 1, 1, 100, "x1.1", "1100"},
      {3000.0f, 1, 2, 600, "x1.2", "3600"},
      {10000.0f, 1, 4, 4000, "x1.4", "14000"},
      {4200.0f, 3, 2, 2520, "x1.2", "15120"},
  };
  int coinsSoFar = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    GameplayController* run = RunEndingAt(c.distance, 7);
    run->achievementsUnlockedInSession = c.achievements;
    run->ShowGameOverUI();
    coinsSoFar += 7;

    EXPECT_FLOAT_EQ(run->distanceMultiplier, static_cast<float>(c.tier));
    EXPECT_FLOAT_EQ(run->achievemntMultiplier, static_cast<float>(c.achievements));
    EXPECT_FLOAT_EQ(run->totalCoins, 7.0f);
    EXPECT_NEAR(run->totalScore, static_cast<float>(c.sent), 0.01f);
    // The score server's client forms the two addresses and, as the game ships, only logs them.
    EXPECT_EQ(log.Count("playerdata/updateuserscore"), 1);
    EXPECT_EQ(log.Count("playerdata/addcoins"), 1);
    ASSERT_TRUE(save->savedState.has_value());
    // The save carries over from case to case while each run brings 7 coins, so the total climbs
    // 7, 14, 21, 28, 35.
    EXPECT_EQ(save->savedState->coins, coinsSoFar);
    EXPECT_TRUE(screen->gameObject()->activeSelf());

    Seconds(5);
    EXPECT_EQ(screen->distaceCoveredText->text(), fmt::format("{}", static_cast<int>(c.distance)));
    EXPECT_EQ(screen->distanceMultiplierText->text(), c.tierLabel);
    EXPECT_EQ(screen->achivementsMultiplierText->text(), fmt::format("x{}", c.achievements));
    EXPECT_EQ(screen->coinsText->text(), "7");
    EXPECT_EQ(screen->scoreText->text(), c.shown);
    sky::Destroy(run->gameObject());
    sky::Destroy(screen->gameObject());
    Step();
    log.Clear();
  }
  // 10000 at tier 4 sent 4000; the 2520 of the last case is lower and must not replace it.
  EXPECT_FLOAT_EQ(save->savedState->score, 4000.0f) << "the device keeps the best score";
  EXPECT_EQ(sky::PlayerPrefs::GetString("RunSave", ""), save->savedState->ToJson());
}

TEST_F(GameOverFlowTest, EveryAchievementCompletedInTheRunRaisesTheMultiplierByOne) {
  sky::GameObject* host = sky::GameObject::Create("Achievements");
  // Held inactive until the list is filled, since the manager takes its achievements from the
  // defaults as it starts.
  host->SetActive(false);
  auto* achievements = host->AddComponent<AchievementsManager>();
  achievements->isDebug = true;
  for (float target : {500.0f, 1000.0f, 5000.0f}) {
    auto a = std::make_shared<Achievements>();
    a->achievementID = fmt::format("score_{}", target);
    a->achievementsType = AchievementType::Score;
    a->gameplayType = GameplayType::None;
    a->isIncremental = true;
    a->scoreToAchieve = target;
    achievements->defaultAchievements.push_back(a);
  }
  host->SetActive(true);
  Step();

  GameplayController* run = RunEndingAt(1200.0f, 0);
  // The count starts at 1, not 0, because it is a factor: a run with no achievement completed
  // would otherwise score nothing.
  EXPECT_EQ(run->achievementsUnlockedInSession, 1);
  // The score reports of the run, as the score manager sends them.
  for (float reached : {400.0f, 800.0f, 1200.0f}) {
    AchievementConfig report;
    report.achievementType = AchievementType::Score;
    report.gameplayType = GameplayType::None;
    report.value = reached;
    report.isIncremental = true;
    achievements->UpdateAchievementProgress(report);
  }
  // The highest report, 1200, is past the targets 500 and 1000 and short of 5000, so two are added
  // to the starting 1.
  EXPECT_EQ(run->achievementsUnlockedInSession, 3) << "two of the three completed";
  run->ShowGameOverUI();
  EXPECT_FLOAT_EQ(run->achievemntMultiplier, 3.0f);
  EXPECT_NEAR(run->totalScore, 1200.0f * 0.1f * 3.0f, 0.01f);
}

TEST_F(RunTest, TheQuantumPulseShowsItsShotsInTheHudsLabelAndHasNoDrainingBar) {
  TutorialSeen();
  LoadGameplay();
  sky::GameObject* effect = sky::GameObject::Create("QuantumPulseEffect");
  effect->SetActive(false);  // a template never runs
  auto* pulse = effect->AddComponent<QuantumPulse>();
  // The length is 0 here; a bar that drained by time would be gone after the second waited below,
  // while the pulse's panel stays until it is removed.
  controller->UpdatePowerupBar(effect, 0.0f, PowerupType::QuantumPulse);
  EXPECT_EQ(pulse->QuantumCountText.Get(), FindAny("quantumText")->GetComponent<sky::Text>());
  EXPECT_TRUE(FindAny("quantumPanel")->activeSelf());
  Seconds(1);
  EXPECT_TRUE(FindAny("quantumPanel")->activeSelf()) << "it lasts until the last shot, not for a time";
  controller->RemovePowerUpBar(PowerupType::QuantumPulse);
  EXPECT_FALSE(FindAny("quantumPanel")->activeSelf());
  controller->RemovePowerUpBar(static_cast<PowerupType>(-1));
  EXPECT_TRUE(log.Contains("ThePowerUpType: -1 is out of range"));
}

// A glTF model of two nodes, or one that asks for a file from outside the bundle.
std::string AvatarModel(bool outsideFile) {
  if (outsideFile) {
    return R"({"asset": {"version": "2.0"}, "buffers": [{"uri": "../../etc/passwd", "byteLength": 4}],
               "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"name": "Root"}]})";
  }
  return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
             "nodes": [{"name": "Root", "children": [1]}, {"name": "Jetpack"}]})";
}

class AvatarAtGameOverTest : public RunTest {
 protected:
  void SetUp() override {
    run = sky::GameObject::Create("Gameplay")->AddComponent<GameplayController>();
    parent = sky::GameObject::Create("CharacterParent");
    // The parent starts hidden, the HUD shown and the camera off, the reverse of what game over
    // should leave, so each change seen is the controller's work.
    parent->SetActive(false);
    overlay = sky::GameObject::Create("HUD");
    cam = sky::GameObject::Create("CharacterCam")->AddComponent<sky::Camera>();
    cam->set_enabled(false);
    picture = sky::GameObject::CreateWithTransform("Picture", sky::ComponentTypeOf<sky::RectTransform>())
                  ->AddComponent<sky::RawImage>();
    run->characterParent = parent->transform();
    run->overlayCanvas = overlay;
    run->characterCam = cam;
    run->selectedAvatarImage = picture;
    Step();
  }

  std::unique_ptr<sky::ContentBundle> Bundle(bool outsideFile = false) {
    sky::BundleWriter writer;
    writer.Add("avatars/avtr_blue.gltf", AvatarModel(outsideFile));
    writer.Add("avatars/avtr_blue.png", "not looked at");
    return sky::ContentBundle::FromMemory(writer.Build(), "avtr_blue");
  }

  GameplayController* run = nullptr;
  sky::GameObject* parent = nullptr;
  sky::GameObject* overlay = nullptr;
  sky::Camera* cam = nullptr;
  sky::RawImage* picture = nullptr;
};

TEST_F(AvatarAtGameOverTest, TheBundlesModelTakesTheHudsPlaceOnThePlayerLayer) {
  auto bundle = Bundle();
  ASSERT_NE(bundle, nullptr);
  // The model is chosen by the last part of the address, without its extension and the query: here
  // avtr_blue, which matches the entry in the bundle.
  run->ShowAvatarAtGameOver(*bundle, "https://cdn.example.com/bundles/avtr_blue.bundle?v=3");
  EXPECT_TRUE(parent->activeSelf());
  EXPECT_FALSE(overlay->activeSelf());
  EXPECT_TRUE(cam->enabled());
  ASSERT_EQ(parent->transform()->childCount(), 1);
  sky::Transform* avatar = parent->transform()->GetChild(0);
  std::vector<sky::Transform*> all{avatar};
  // Breadth first over a list that grows as it is read. It goes by index because push_back may
  // move the elements, which would break an iterator or a range loop.
  for (size_t i = 0; i < all.size(); ++i)
    for (sky::Transform* child : all[i]->children()) all.push_back(child);
  EXPECT_GE(all.size(), 3u) << "the model's root and its two nodes";
  for (sky::Transform* t : all) EXPECT_EQ(t->gameObject()->layer(), kPlayerLayer) << t->gameObject()->name();
}

TEST_F(AvatarAtGameOverTest, ABundleWithoutTheNamedModelOrWithAModelReachingOutsideShowsNothing) {
  auto bundle = Bundle();
  // The name comes from the address, not from the bundle: this one asks for red from a bundle that
  // holds blue.
  run->ShowAvatarAtGameOver(*bundle, "https://cdn.example.com/bundles/avtr_red.bundle");
  EXPECT_TRUE(log.Contains("holds no model named 'avtr_red'"));
  auto reaching = Bundle(/*outsideFile=*/true);
  run->ShowAvatarAtGameOver(*reaching, "https://cdn.example.com/bundles/avtr_blue.bundle");
  EXPECT_EQ(parent->transform()->childCount(), 0);
  EXPECT_TRUE(log.Contains("Model 'avtr_blue' failed to load"));
}

// Game over shows the avatar the player chose, not the first default one; one that cannot be had gives way
// to the built-in rig, with the reason logged once.
TEST_F(AvatarAtGameOverTest, GameOverShowsTheSelectedAvatarOrTheBuiltInRig) {
  auto bundleOf = [](const std::string& name) {
    sky::BundleWriter writer;
    writer.Add("avatars/" + name + ".gltf", AvatarModel(false));
    return writer.Build();
  };
  const std::string blue = WriteContent("bundles/avtr_blue.skb", bundleOf("avtr_blue"));
  const std::string red = WriteContent("bundles/avtr_red.skb", bundleOf("avtr_red"));
  WriteContent("resources/models/player/rig.gltf",
               R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"name": "Rig"}]})");
  auto* holder = sky::GameObject::Create("API");
  holder->SetActive(false);  // the selection only: its start-up downloads are not what is tested here
  APIController* api = holder->AddComponent<APIController>();
  GameController::Instance()->_ApiController = api;

  struct Case {
    std::string url;
    const char* shown;
  };
  for (const Case& c : {Case{"file://" + red, "avtr_red"}, Case{"file://" + blue, "avtr_blue"},
                        Case{"file:///nowhere/avtr_gone.skb", "models/player/rig"}}) {
    SCOPED_TRACE(c.url);
    log.Clear();
    api->SelectedKestrixNFT.name = c.shown;
    api->SelectedKestrixNFT.webgl_url = c.url;
    run->ShowGameOverUI();
    // Loading may take several frames, hence the wait with a limit of 5 seconds. One child, not
    // two, means the avatar of the case before was taken away.
    ASSERT_TRUE(StepUntil([&] {
      return parent->transform()->childCount() == 1 && parent->transform()->GetChild(0)->gameObject()->name() == c.shown;
    }, 5.0)) << fmt::format("{}", fmt::join(log.Texts(), "\n"));
    EXPECT_EQ(parent->transform()->GetChild(0)->gameObject()->layer(), kPlayerLayer);
    EXPECT_FALSE(overlay->activeSelf());
    // The log was emptied at the top of the loop, so this counts the errors of one case: one for
    // the file that is not there, none for the others.
    EXPECT_EQ(log.CountLevel(sky::LogLevel::Error), c.url.ends_with("gone.skb") ? 1 : 0);
  }
}

TEST_F(AvatarAtGameOverTest, OnlyATwoDimensionalPictureReachesTheHud) {
  auto photo = std::make_shared<sky::Texture2D>(4, 4);
  run->OnAvatarPicture(photo);
  EXPECT_EQ(picture->texture(), photo);
  // The photo is already on the image; a picture of the wrong kind clears it rather than leaving
  // the old one up.
  run->OnAvatarPicture(std::make_shared<sky::RenderTexture>(4, 4));
  EXPECT_EQ(picture->texture(), nullptr);
}

TEST_F(RunTest, TheFloatingJoystickShowsAtOnceOnlyForPlayersWhoHadSeenTheTutorial) {
  struct Case {
    bool seen;
    bool trackFirst;
  };
  // Tutorial seen or not, crossed with both orders of starting. The first run stores the seen flag
  // at once, so the joystick must go by the value from before that store, whichever object starts
  // first.
  for (const Case c : {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}}) {
    SCOPED_TRACE(fmt::format("seen {} track first {}", c.seen, c.trackFirst));
    // Each load leaves the flag stored as 1, so without this the second unseen case would count as
    // seen.
    sky::PlayerPrefs::DeleteAll();
    if (c.seen) TutorialSeen();
    LoadGameplay({.trackFirst = c.trackFirst});
    sky::GameObject* stick = FindAny("joystick");
    EXPECT_EQ(stick->activeSelf(), c.seen);
    EXPECT_EQ(tutorial->gameObject()->activeSelf(), !c.seen);
    EXPECT_EQ(sky::PlayerPrefs::GetInt(GamePreferences::TutorialKey, 0), 1) << "the first run is stored at once";
  }
}

TEST_F(RunTest, PlayAgainStartsTheSceneOverWithFreshRunFlagsAndKeepsTheModeAndRestartsTheMusicRotation) {
  WriteContent("resources/Sound Manager.json", R"({"type": "SoundManager", "currentTrackIndex": 0})");
  TutorialSeen();
  LoadGameplay();
  SoundController* sound = hub->_soundController.Get();
  ASSERT_NE(sound, nullptr);
  ASSERT_NE(sound->_soundManager, nullptr);
  sound->_soundManager->currentTrackIndex = 2;  // two doors passed
  hub->selectedGameMode = GameModes::Multiplayer;  // whatever the menu chose, the run leaves it alone
  EventManager::InvokeOnGamePlayStarted();
  hub->isGameOver = true;
  controller->achievementsUnlockedInSession = 4;
  ASSERT_TRUE(hub->isGameStarted);
  // By identity, not address: the new controller may well be made where the old one was.
  const uint64_t before = controller->GetInstanceID();

  controller->PlayAgain();
  // Checked before any step: the rotation goes back within the call, not with the new scene.
  EXPECT_EQ(sound->_soundManager->currentTrackIndex, 0);
  Step(3);
  // The fixture's pointers still lead to the old scene's objects, which the reload has destroyed;
  // Find looks up the new ones.
  Find();
  EXPECT_NE(controller->GetInstanceID(), before);
  EXPECT_EQ(controller->gameObject()->scene().buildIndex(), 1);
  EXPECT_FALSE(hub->isGameStarted);
  EXPECT_FALSE(hub->isGameOver);
  EXPECT_EQ(hub->selectedGameMode, GameModes::Multiplayer);
  // The hub lives on through the reload, so its link has to be moved to the new controller.
  EXPECT_EQ(hub->_gameplayController.Get(), controller);
  EXPECT_EQ(controller->achievementsUnlockedInSession, 1);
  EXPECT_FLOAT_EQ(controller->totalScore, 0.0f);

  controller->StartMainMeneScene();
  Step(2);
  EXPECT_EQ(sky::SceneManager::GetActiveScene().name(), "Loading");
  // The search takes in inactive objects too, so null means the controller is gone and not merely
  // switched off.
  EXPECT_EQ(sky::FindObjectOfType<GameplayController>(true), nullptr);
}

}  // namespace
}  // namespace skyvane::test
