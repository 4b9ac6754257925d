// The player's trigger contacts: what each tag does, in the fixed order of tests, with real triggers met in
// flight where the path matters.
#include "tests/game_player/PlayerRig.h"

#include "game/multiplayer/GameplayControllerMultiplayer.h"
#include "game/obstacles/BaseObstacle.h"
#include "game/powerups/BasePowerup.h"
#include "game/powerups/PowerupPickup.h"
#include "game/run/TutorialManager.h"
#include "game/track/PatchManager.h"
#include "platform/realtime/Realtime.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace skyvane::test {

// Records what the player's contacts ask of an obstacle.
class ProbeObstacle : public BaseObstacle {
 public:
  // Counters instead of flags, so a contact handled twice is noticed as well as one that is
  // missed.
  int hits = 0, sounds = 0, avoids = 0;
  // Sampled inside the hit callback, which lets a test tell whether the kill came before or after
  // the obstacle was told.
  bool playerDeadAtHit = false;
  // Reads the health from the object passed in; a player without a HealthScript counts as not
  // dead.
  void OnPlayerInteraction(sky::GameObject* player) override {
    ++hits;
    auto* health = player->GetComponent<HealthScript>();
    playerDeadAtHit = health && health->IsDead();
  }
  void PlayHitSound() override { ++sounds; }
  void ObstacleAvoided(sky::GameObject*) override { ++avoids; }
};

// A timed effect with the shared life cycle: it starts its timer on its first frame and ends through
// DestroyPowerup, early or by the timer.
class ProbeEffect : public BasePowerup {
 public:
  // Static because the effects are copies made from a prefab during a pickup, so a test has no
  // instance to ask beforehand. SetUp sets it back to 0.
  static inline int ends = 0;
  // Runs on the effect's first frame, which is why tests step once after a touch before they look
  // at the bar or the timer.
  void Start() override {
    InitializePowerup();
    ConsumePowerup();
  }
  // An effect with no powerup asset gets a duration of 0.
  void ConsumePowerup() override { StartDurationTimer(powerup ? powerup->powerupDuration : 0.0f); }
  // Both the timer and an early end arrive here. The timer is stopped first so that it cannot end
  // the effect again later, then the owner is told so it can drop the effect from its list, and
  // the object is switched off last.
  void DestroyPowerup() override {
    StopDurationTimer();
    ++ends;
    if (PlayerInteractions* owner = PlayerInteractionManager.Get()) owner->OnPowerUpEnd(this);
    gameObject()->SetActive(false);
  }
};

namespace {

// Adds builders for tagged triggers, obstacles and pickups to the rig. A test either flies the
// player through them or calls Touch to make a contact happen at a chosen moment.
class InteractionsTest : public PlayerRig {
 protected:
  // The prefab files written by Kind name "ProbeEffect" as a component type, so the type has to be
  // registered before such a prefab is loaded.
  InteractionsTest() {
    sky::ComponentRegistry::Register<ProbeObstacle>();
    sky::ComponentRegistry::Register<ProbeEffect>();
  }
  // Places a trigger box in world coordinates, even under a parent. The box reaches 1 unit to the
  // sides and up and down but 0.25 along z, so one at z 4 spans 3.75 to 4.25.
  sky::GameObject* Trigger(const char* name, const char* tag, sky::Vector3 at, sky::Transform* parent = nullptr) {
    sky::GameObject* go = sky::GameObject::Create(name, parent);
    go->set_tag(tag);
    go->transform()->set_position(at);
    auto* box = go->AddComponent<sky::BoxCollider>();
    box->set_isTrigger(true);
    box->set_size({2.0f, 2.0f, 0.5f});
    return go;
  }
  // An obstacle root (tagged for hits) with an avoid volume as its child, as the track places them.
  ProbeObstacle* Obstacle(float z, sky::GameObject** avoidOut = nullptr) {
    sky::GameObject* root = Trigger("Obstacle", "Obstacles", {0.0f, 0.0f, z});
    auto* probe = root->AddComponent<ProbeObstacle>();
    // The avoid volume sits 3 units behind the root, so a player flying along z reaches the
    // obstacle first. As a child it moves along whenever the root is moved.
    sky::GameObject* avoid = Trigger("AvoidVolume", "Avoid", {0.0f, 0.0f, z + 3.0f}, root->transform());
    if (avoidOut) *avoidOut = avoid;
    return probe;
  }
  // Builds a powerup from content files as the game would load it. The asset names the effect
  // prefab, and the prefab's ProbeEffect names the asset in turn, so both files are written before
  // the load and share one name.
  std::shared_ptr<Powerup> Kind(const std::string& name, PowerupType type, float duration) {
    WriteContent("prefabs/Effects/" + name + ".json",
                 R"({"name": ")" + name + R"(", "components": [{"type": "ProbeEffect", "powerup": ")" + name + "\"}]}");
    WriteContent("resources/" + name + ".json",
                 fmt::format(R"({{"type": "Powerup", "powerupType": {}, "powerupDuration": {},
                                "powerupEffect": {{"prefab": "Effects/{}"}}}})",
                             static_cast<int>(type), duration, name));
    auto asset = sky::Resources::Load<Powerup>(name);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns one. Callers may therefore go on with a null asset.
    EXPECT_NE(asset, nullptr);
    return asset;
  }
  sky::GameObject* Pickup(const std::shared_ptr<Powerup>& kind, float z) {
    sky::GameObject* go = Trigger("Pickup", "Powerup", {0.0f, 0.0f, z});
    go->AddComponent<PowerupPickup>()->powerup = kind;
    return go;
  }
  // Calls the contact handler directly, without physics, so one call is exactly one contact and
  // the player's position does not matter.
  void Touch(sky::GameObject* go) { interactions->OnTriggerEnter(go->GetComponent<sky::Collider>()); }
  // The counter is static and would otherwise carry over from the test before.
  void SetUp() override { ProbeEffect::ends = 0; }
};

TEST_F(InteractionsTest, FlyingThroughTheTrackMeetsEachKindOfTrigger) {
  Build();
  // Goals of 100 stay far out of reach, so a single event shows up as a score of 1 and completes
  // nothing.
  AchievementsManager* achievements =
      StartAchievements({Counting("coins", GameplayType::CoinPickup, 100), Counting("avoids", GameplayType::AvoidObstacle, 100)});
  sky::GameObject* coin = Trigger("Coin", "Collectible", {0.0f, 0.0f, 4.0f});
  sky::GameObject* avoid = nullptr;
  ProbeObstacle* obstacle = Obstacle(8.0f, &avoid);
  obstacle->gameObject()->transform()->set_position({0.0f, 3.0f, 8.0f});  // above the path: passed, not hit
  // Must follow the line that lifts the root, since the child was lifted with it; this puts the
  // volume back on the path at height 0.
  avoid->transform()->set_position({0.0f, 0.0f, 14.0f});
  // The shield lasts 5 s and the flight 3 s, so the effect is still in the list when the checks
  // run.
  sky::GameObject* pickup = Pickup(Kind("Shield", PowerupType::Shield, 5.0f), 18.0f);

  StartRun();
  StepSeconds(3.0);
  // The last trigger stands at z 18. Short of 20 the checks below would prove nothing, so the test
  // stops here.
  ASSERT_GT(player->transform()->position().z, 20.0f);

  EXPECT_FALSE(coin->GetComponent<sky::Collider>()->enabled()) << "a collected coin cannot be collected again";
  EXPECT_FALSE(coin->activeSelf()) << "hidden once it has shrunk";
  EXPECT_FLOAT_EQ(score->GetCoinsValue(), 1.0f);
  EXPECT_EQ(gameplay->coins, 1);
  EXPECT_EQ(obstacle->avoids, 1);
  EXPECT_EQ(obstacle->hits, 0);
  EXPECT_FLOAT_EQ(achievements->activeAchievements.at("coins")->currentScore, 1.0f);
  EXPECT_FLOAT_EQ(achievements->activeAchievements.at("avoids")->currentScore, 1.0f);
  EXPECT_FALSE(pickup->activeSelf()) << "a touched pickup goes back to the pool";
  // Fatal on purpose: the next line indexes the list.
  ASSERT_EQ(interactions->currentPowerupList.size(), 1u);
  // The effect hangs below the player's transform and so travels with it.
  EXPECT_EQ(interactions->currentPowerupList[0].As<BasePowerup>()->transform()->parent(), player->transform());
}

TEST_F(InteractionsTest, CoinsWhileTheMagnetRunsAreLeftToTheMagnet) {
  Build();
  sky::GameObject* coin = Trigger("Coin", "Collectible", {0.0f, 0.0f, 4.0f});
  // Puts the player in the state where coins are not collected by touch.
  interactions->SetPowerupState(true);
  Touch(coin);
  // A full second is longer than a coin takes to shrink and hide, so an untouched coin here was
  // really left alone.
  StepSeconds(1.0);
  EXPECT_TRUE(coin->activeSelf());
  EXPECT_TRUE(coin->GetComponent<sky::Collider>()->enabled());
  EXPECT_FLOAT_EQ(score->GetCoinsValue(), 0.0f);
}

TEST_F(InteractionsTest, TwoCoinsCloseTogetherEachHideWhenTheirOwnShrinkEnds) {
  Build();
  sky::GameObject* hud = sky::GameObject::Create("CoinCounter");
  // The counter stands at x 3 while the coins start at x 0, so the flight to it can be read from
  // x.
  hud->transform()->set_position({3.0f, 5.0f, 0.0f});
  interactions->coinTransform = hud->transform();
  sky::GameObject* first = Trigger("Coin1", "Collectible", {0.0f, 0.0f, 4.0f});
  sky::GameObject* second = Trigger("Coin2", "Collectible", {0.0f, 0.0f, 5.0f});
  Touch(first);
  StepSeconds(0.3);
  Touch(second);
  // 0.65 s after the first touch but 0.35 s after the second, so one shrink is over and the other
  // still runs. A timer or target shared by both coins would hide the wrong one or both. The last
  // wait brings the second coin to 0.65 s as well.
  StepSeconds(0.35);
  EXPECT_FALSE(first->activeSelf());
  EXPECT_TRUE(second->activeSelf());
  EXPECT_NEAR(first->transform()->localPosition().x, 3.0f, 1e-3f) << "the coin flew to the counter";
  StepSeconds(0.3);
  EXPECT_FALSE(second->activeSelf());
  EXPECT_FLOAT_EQ(score->GetCoinsValue(), 2.0f);
}

TEST_F(InteractionsTest, HitsAnimateUnlessInvincibleAndTheObstacleAlwaysReacts) {
  struct Case {
    const char* what;
    bool invincible, instaKill;
    bool animated, dead;
  };
  // Columns after the name are invincible, instaKill, animated and dead. Sound and hit are
  // expected once in each row, so they have no column.
  const Case cases[] = {
      {"plain hit", false, false, true, false},
      {"invincible", true, false, false, false},
      {"instant kill", false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build();
    health->isInvincible = c.invincible;
    interactions->instaKill = c.instaKill;
    ProbeObstacle* obstacle = Obstacle(5.0f);
    Touch(obstacle->gameObject());
    EXPECT_EQ(obstacle->sounds, 1);
    EXPECT_EQ(obstacle->hits, 1);
    EXPECT_EQ(obstacle->playerDeadAtHit, c.dead) << "the kill comes before the obstacle's own reaction";
    // Either hit animation will do; the test does not fix which one is picked.
    EXPECT_EQ(anim->GetBool("Hit1") || anim->GetBool("Hit2"), c.animated);
    // The round's player is switched off and the game-over flag lowered before another Build.
    player->SetActive(false);
    hub->isGameOver = false;
  }
}

TEST_F(InteractionsTest, DuringTheTutorialAHitSlidesTheAvatarBackAndSparesItTheObstacle) {
  Build();
  StartRun();
  StepSeconds(0.5);
  // Set after the run has begun, so the avatar is really flying when the hit takes its tutorial
  // path.
  hub->isTutorial = true;
  ProbeObstacle* obstacle = Obstacle(5.0f);
  const float z = player->transform()->position().z;
  Touch(obstacle->gameObject());
  EXPECT_EQ(obstacle->hits, 0);
  EXPECT_EQ(obstacle->sounds, 0);
  EXPECT_FALSE(movement->isPlayerRunning);
  // The slide lasts one second. The tolerance of 0.6 below leaves room for the little flight that
  // may follow in the last 0.05 s.
  StepSeconds(1.05);
  EXPECT_NEAR(player->transform()->position().z, z - 7.0f, 0.6f);
}

TEST_F(InteractionsTest, PassingATutorialObstacleAdvancesTheTutorialInsteadOfReporting) {
  Build();
  AchievementsManager* achievements = StartAchievements({Counting("avoids", GameplayType::AvoidObstacle, 100)});
  sky::GameObject* track = sky::GameObject::Create("Track");
  // Inactive, so its own start-up does not run; the Instance pointer is therefore set by hand on
  // the next line.
  track->SetActive(false);  // present, but not running its environments
  PatchManager::Instance = track->AddComponent<PatchManager>();
  sky::GameObject* tutorialObject = sky::GameObject::Create("Tutorial");
  // Switched off while its references are filled in, because activating it is what starts the
  // tutorial. With the order reversed it would start with them unset.
  tutorialObject->SetActive(false);
  auto* tutorial = tutorialObject->AddComponent<TutorialManager>();
  tutorial->m_PlayerMovement = movement;
  tutorial->m_ControlsManager = controls;
  tutorial->HealthController = health;
  tutorialObject->SetActive(true);
  StepSeconds(0.5);  // the first step (up) has begun
  ASSERT_TRUE(hub->isTutorial);
  ASSERT_EQ(controls->InputStates, ControlsManager::InputStatesEnum::OnlyUp);

  sky::GameObject* avoid = nullptr;
  ProbeObstacle* obstacle = Obstacle(5.0f, &avoid);
  // Touches the avoid volume, not the root: passing counts, and the tutorial branch must take it
  // before any report is made.
  Touch(avoid);
  EXPECT_FALSE(obstacle->gameObject()->activeSelf()) << "the passed obstacle is put away";
  EXPECT_EQ(tutorial->UICount, 1);
  EXPECT_EQ(controls->InputStates, ControlsManager::InputStatesEnum::OnlyDown) << "the next step teaches down";
  // In the tutorial a pass goes neither to the obstacle nor to the achievements, though the same
  // contact outside it reports to both.
  EXPECT_EQ(obstacle->avoids, 0);
  EXPECT_FLOAT_EQ(achievements->activeAchievements.at("avoids")->currentScore, 0.0f);
}

TEST_F(InteractionsTest, ASecondPickupOfARunningKindRestartsItWithAFullBar) {
  Build();
  sky::GameObject* panel = sky::GameObject::Create("ShieldPanel");
  // Starts hidden, so that finding it active later proves the pickup showed it.
  panel->SetActive(false);
  gameplay->ShieldPowerUpBarObject = panel;
  sky::Image* bar = sky::GameObject::CreateWithTransform("ShieldBar", sky::ComponentTypeOf<sky::RectTransform>())
                        ->AddComponent<sky::Image>();
  gameplay->ShieldPowerUpBar = bar;
  auto shield = Kind("Shield", PowerupType::Shield, 2.0f);

  Touch(Pickup(shield, 3.0f));
  // The new effect starts its timer on its first frame, so one step is needed before the bar means
  // anything.
  Step();
  ASSERT_EQ(interactions->currentPowerupList.size(), 1u);
  BasePowerup* first = interactions->currentPowerupList[0].As<BasePowerup>().Get();
  EXPECT_EQ(first->PlayerInteractionManager.Get(), interactions) << "the copy knows whose list it is on";
  EXPECT_TRUE(panel->activeSelf());
  StepSeconds(1.0);
  // One of two seconds is gone, so half the bar is left.
  EXPECT_NEAR(bar->fillAmount(), 0.5f, 0.05f);

  Touch(Pickup(shield, 6.0f));
  Step();
  EXPECT_EQ(ProbeEffect::ends, 1) << "the running shield ended first";
  ASSERT_EQ(interactions->currentPowerupList.size(), 1u);
  // A different object, not the old one with its timer wound back.
  EXPECT_NE(interactions->currentPowerupList[0].Get(), first);
  EXPECT_GT(bar->fillAmount(), 0.95f);
  // About 2.5 s after the first pickup and 1.5 s after the second. A first timer left running
  // would have ended at 2 s and made the count 2. With 0.6 s more the second passes its own 2 s
  // and ends.
  StepSeconds(1.5);
  EXPECT_EQ(ProbeEffect::ends, 1) << "the first timer was stopped with its effect";
  EXPECT_TRUE(panel->activeSelf());
  StepSeconds(0.6);
  EXPECT_EQ(ProbeEffect::ends, 2);
  EXPECT_TRUE(interactions->currentPowerupList.empty());
  EXPECT_FALSE(panel->activeSelf());
}

TEST_F(InteractionsTest, APickupWhoseTemplateHasNoEffectIsRefused) {
  Build();
  // This prefab has a name but no components, so a copy of it has no effect to run. The touch must
  // leave the list empty and say so in the log.
  WriteContent("prefabs/Empty.json", R"({"name": "Empty"})");
  WriteContent("resources/Broken.json", R"({"type": "Powerup", "powerupType": 3, "powerupEffect": {"prefab": "Empty"}})");
  sky::GameObject* pickup = Pickup(sky::Resources::Load<Powerup>("Broken"), 3.0f);
  Touch(pickup);
  EXPECT_TRUE(interactions->currentPowerupList.empty());
  EXPECT_TRUE(log.Contains("cannot be picked up"));
}

TEST_F(InteractionsTest, TheFirstFinisherEndsTheRaceAndMarksIt) {
  // StartTime has nothing to do with finishing. It is there to show that marking the race keeps
  // the room's other entries in the published table.
  sky::Realtime::CreateOfflineRoom("race").SetCustomProperties({{"HasRaceEnded", false}, {"StartTime", 12.5}});
  auto* race = sky::GameObject::Create("Race")->AddComponent<GameplayControllerMultiplayer>();
  race->gameObject()->AddComponent<sky::NetworkView>();
  Build();
  player->AddComponent<sky::NetworkView>();
  // Interactions and race controller are joined by hand after Build, before the finish is touched.
  interactions->_gameplayControllerMultiplayer = race;
  race->player = player;

  sky::GameObject* finish = Trigger("RaceOverCollision", "RaceOver", {0.0f, 0.0f, 50.0f});
  Touch(finish);
  EXPECT_TRUE(race->raceEnded());
  EXPECT_TRUE(hub->isGameOver);
  EXPECT_FALSE(movement->enabled()) << "the local player is switched off";
  const sky::RpcValue* flag = sky::Realtime::CurrentRoom()->GetProperty("HasRaceEnded");
  // Fatal, since the pointer is dereferenced next.
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(sky::RpcValueToString(*flag), "True");
  EXPECT_EQ(interactions->myCustomProperties.count("StartTime"), 1u) << "the room's table was published again";
}

}  // namespace
}  // namespace skyvane::test
