// A single-player "Gameplay" scene for the run tests, written into the test's content folder and loaded the
// way the menu loads it: the track with one environment, the player with every run component, the tutorial
// stretch (four obstacles to pass and the end volume), three coins and two walls after it, the heads-up
// display with the tutorial's cards and joysticks, the game-over screen, and the save service. A
// preferences store of the test's own decides whether this is the device's first run.
#pragma once

#include <fmt/format.h>

#include <string>

#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/player/ControlsManager.h"
#include "game/player/HealthScript.h"
#include "game/player/PlayerMovement.h"
#include "game/run/GameOverUI.h"
#include "game/run/GameplayController.h"
#include "game/run/ScoreManager.h"
#include "game/run/TutorialManager.h"
#include "platform/input/InputTestDevices.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PlayerPrefs.h"
#include "tests/support/EngineFixture.h"

namespace skyvane::test {

// Builds the run scene as JSON text, loads it and gives tests the means to drive it. LoadGameplay
// writes the build list and scenes, loads "Gameplay", steps a few frames and calls Find, which
// fills the shared pointers that the other helpers and the tests use. Along z the player meets
// lessons at 20, 40, 60 and 80 m, the tutorial's end at 100, coins from 130 and walls at 170 and
// 200; tests rely on these places. Preferences that shape the run are set before loading.
inline constexpr int kPlayerLayer = 8;

struct RunSceneOptions {
  // Whether the track comes before the controller in the scene file (their first frames run in file order).
  bool trackFirst = true;
  // Score points per 10 m: high, so that the short stretch after the tutorial reaches a distance tier.
  int scoreFactor = 200;
  // The player has 100 health, so at 50 the second wall ends the run; at 30 both walls together
  // leave 40 and the run goes on.
  float wallDamage = 50.0f;
  // The best run's ghost: its recorder and runner, and the avatar it flies (a cube wearing "materials/glass").
  bool ghost = false;
};

class RunTest : public sky::test::EngineTest {
 protected:
  RunTest() {
    // The layer name must exist before a scene is loaded whose controller looks for it.
    sky::LayerMask::SetLayerName(kPlayerLayer, GameplayController::kAvatarLayer);
  }

  static void TutorialSeen() { sky::PlayerPrefs::SetInt(GamePreferences::TutorialKey, 1); }

  // Index 0 is the scene a player leaving a run goes back through; index 1 is the run.
  void WriteBuild(const RunSceneOptions& o = {}) {
    sky::SceneManager::SetBuildList({"Loading", "Gameplay"});
    WriteContent("scenes/Loading.json", R"({"objects": [{"name": "LoadingScreen"}]})");
    // The track in "Gameplay" lists Env0 by name, so that scene file has to be in place before the
    // run is loaded.
    WriteEnvironment();
    WriteContent("scenes/Gameplay.json", GameplayScene(o));
  }

  void LoadGameplay(const RunSceneOptions& o = {}) {
    WriteBuild(o);
    sky::SceneManager::LoadScene("Gameplay");
    // Gives the load and the objects' first frames time to happen; Find would otherwise look for
    // objects that are not there yet.
    Step(3);
    Find();
  }

  // Looks the scene's pieces up again (after a reload too).
  void Find() {
    hub = GameController::Current();
    controller = sky::FindObjectOfType<GameplayController>();
    // Asks for inactive objects too, because the tutorial is inactive in the scene file. The
    // player is as well, which is why it is looked up with FindAny.
    tutorial = sky::FindObjectOfType<TutorialManager>(true);
    player = FindAny("Player");
    // Guards the dereferences of player below. A failed ASSERT leaves only Find, not the test that
    // called it. The tutorial, the controls and the player's components are not checked here and
    // may be null.
    ASSERT_NE(hub, nullptr);
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(player, nullptr);
    movement = player->GetComponent<PlayerMovement>();
    health = player->GetComponent<HealthScript>();
    score = player->GetComponent<ScoreManager>();
    controls = sky::FindObjectOfType<ControlsManager>();
  }

  static sky::GameObject* FindAny(const std::string& name) {
    sky::GameObject* found = nullptr;
    sky::ForEachSceneObject(true, [&](sky::GameObject* go) {
      // The walk goes on after a match, so the test on found keeps the first one: "Coin" stands
      // for three objects and "Wall" for two. The whole name must match, so "Ghost" does not find
      // "Ghost Run". Null when there is none.
      if (!found && go->name() == name) found = go;
    });
    return found;
  }

  // 60 steps make a second. Adding 0.5 rounds to the nearest step, so 0.3 s gives 18 steps even if
  // the product falls just below 18.
  void Seconds(double s) { Step(static_cast<int>(s * 60.0 + 0.5)); }
  // Steps until `done` holds, at most `limit` seconds; false when it never did.
  template <class F>
  bool StepUntil(F done, double limit = 20.0) {
    // The condition is checked before each step, so one that already holds costs no time. A limit
    // of 5 s allows 300 steps.
    for (int i = 0; i < static_cast<int>(limit * 60); ++i) {
      if (done()) return true;
      Step();
    }
    // The last step may have made the condition true, and the loop has not looked since.
    return done();
  }
  // A short push of the stick, then let go.
  void Push(sky::Vector2 stick) {
    // The stick is held for two steps and released for one, so the release is seen before the test
    // goes on. That makes 3/60 = 0.05 s of game time, which tests comparing times have to count
    // in.
    devices.Set(devices.gamepad().leftStick(), stick);
    Step(2);
    devices.Set(devices.gamepad().leftStick(), {0.0f, 0.0f});
    Step();
  }
  // Also read after a run has ended, when the player is inactive but still in the scene.
  float Z() const { return player->transform()->position().z; }

  sky::InputTestDevices devices;
  // Pointers into the loaded scene, which owns the objects. They are null until Find has run and
  // stale after a reload until it runs again.
  GameController* hub = nullptr;
  GameplayController* controller = nullptr;
  TutorialManager* tutorial = nullptr;
  sky::GameObject* player = nullptr;
  PlayerMovement* movement = nullptr;
  HealthScript* health = nullptr;
  ScoreManager* score = nullptr;
  ControlsManager* controls = nullptr;

 private:
  // Three 100 m patches laid from z = 0 (a slab each, whose length the track measures), the first one's volume
  // marked as the environment's first.
  void WriteEnvironment() {
    std::string objects, patches, triggers;
    for (int i = 0; i < 3; ++i) {
      // Patch 1 starts at z = 100; its slab is centred 50 m further on and 100 m long, so it
      // covers 100 to 200, with its volume at 150. Each object ends in a comma because the holder
      // always follows. Doubled braces are literal ones to fmt.
      objects += fmt::format(
          R"({{"id": "p{0}", "name": "Env0_P{0}", "position": [0, 0, {1}], "children": [
              {{"name": "Mesh", "position": [0, -6, 50], "scale": [12, 1, 100],
                "components": [{{"type": "MeshFilter", "mesh": "Cube"}}, {{"type": "MeshRenderer"}}]}},
              {{"id": "p{0}_t", "name": "Volume", "tag": "{2}", "position": [0, 0, 50],
                "components": [{{"type": "BoxCollider", "isTrigger": true, "size": [12, 12, 0.5]}}]}}]}},)",
          i, i * 100, i == 0 ? "FirstPatch" : "PatchTrigger");
      // The separator comes before every entry but the first, so the lists end without a comma.
      // Patches and triggers share the index, which keeps each volume paired with its patch.
      patches += fmt::format(R"({}{{"ref": "p{}"}})", i ? ", " : "", i);
      triggers += fmt::format(R"({}{{"ref": "p{}_t"}})", i ? ", " : "", i);
    }
    WriteContent("scenes/Env0.json",
                 fmt::format(R"({{"objects": [{}
                     {{"name": "Holder", "components": [{{"type": "PatchHolder", "ActivePatches": [{}],
                       "SpecialPatches": [], "Triggers": [{}], "isFirstEnvironment": true}}]}}]}})",
                             objects, patches, triggers));
  }

  // A thin box across the flight path, 12 m wide and high. Text in more lands inside the
  // components list straight after the collider, so it must begin with a comma.
  static std::string Trigger(const std::string& name, const std::string& tag, float z, const std::string& more = "") {
    return fmt::format(R"({{"name": "{}", "tag": "{}", "position": [0, 0, {}], "components": [
        {{"type": "BoxCollider", "isTrigger": true, "size": [12, 12, 0.5]}}{}]}})",
                       name, tag, z, more);
  }

  // The id doubles as the name, so one word serves both for references in the JSON and for
  // FindAny. Empty components give an empty list; extra follows the transform and must begin with
  // a comma.
  static std::string Ui(const std::string& id, const std::string& components, const std::string& extra = "") {
    return fmt::format(R"({{"id": "{0}", "name": "{0}", "transform": {{"type": "RectTransform"}}{1},
        "components": [{2}]}})",
                       id, extra, components);
  }

  static std::string GameplayScene(const RunSceneOptions& o) {
    // References go by id and may point forward: the player, spawner and tutorial all come later
    // in the file. "Env0" must match the scene that WriteEnvironment writes.
    const std::string track = R"(
      {"name": "Track", "components": [{"type": "PatchManager", "Player": {"ref": "player"},
        "ObstacleSpawner": {"ref": "spawner"}, "m_TutorialManager": {"ref": "tutorial"},
        "LoadingScreen": {"ref": "loading"}, "Environments": ["Env0"]}]},)";
    // The ids here have to agree with those built for the heads-up display below, such as
    // "coinsPanel" and "coinsBar", which come from the kind "coins" in a loop.
    const std::string gameplay = R"(
      {"name": "Gameplay", "components": [{"type": "GameplayController",
        "joystick": {"ref": "joystick"}, "fireButton": {"ref": "fire"},
        "SpeedPowerUpBarObject": {"ref": "speedPanel"}, "MagnetPowerUpBarObject": {"ref": "magnetPanel"},
        "ShieldPowerUpBarObject": {"ref": "shieldPanel"}, "QuantumPowerUpBarObject": {"ref": "quantumPanel"},
        "AugementorPowerUpBarObject": {"ref": "coinsPanel"},
        "healthBar": {"ref": "health", "component": "Image"},
        "SpeedPowerUpBar": {"ref": "speedBar", "component": "Image"},
        "ShieldPowerUpBar": {"ref": "shieldBar", "component": "Image"},
        "MagnetPowerUpBar": {"ref": "magnetBar", "component": "Image"},
        "AugementorPowerUp": {"ref": "coinsBar", "component": "Image"},
        "QuantumPulseText": {"ref": "quantumText", "component": "Text"},
        "selectedAvatarImage": {"ref": "avatarPicture", "component": "RawImage"},
        "achievementContent": {"ref": "popups"}, "overlayCanvas": {"ref": "hud"},
        "characterCam": {"ref": "characterCam", "component": "Camera"},
        "characterParent": {"ref": "characterParent"},
        "gameOverUI": {"ref": "gameOver", "component": "GameOverUI"}}]},)";

    std::string cards, cardRefs;
    const int directions[] = {0, 3, 2, 1, 4};  // up, down, left, right, then the closing card
    // Five cards but only four lesson obstacles: the closing card has none. Every card starts
    // inactive, so a test that finds one active knows that the tutorial showed it.
    for (int i = 0; i < 5; ++i) {
      cards += fmt::format(
          R"(, {{"id": "card{0}", "name": "Card{0}", "active": false,
               "transform": {{"type": "RectTransform", "anchoredPosition": [400, 0]}},
               "components": [{{"type": "MobileTutorialStep", "joystickButton": {{"ref": "knob{0}",
                 "component": "RectTransform"}}, "direction": {1}}}],
               "children": [{{"id": "knob{0}", "name": "Knob", "transform": {{"type": "RectTransform"}},
                              "components": [{{"type": "Image"}}, {{"type": "Animator", "enabled": false}}]}},
                            {{"name": "Hint", "active": false, "components": [{{"type": "Animator"}}]}}]}})",
          i, directions[i]);
      cardRefs += fmt::format(R"({}{{"ref": "card{}"}})", i ? ", " : "", i);
    }
    std::string hud = R"(
      {"id": "hud", "name": "HUD", "transform": {"type": "RectTransform"}, "components": [{"type": "Canvas"}],
       "children": [)";
    hud += Ui("health", R"({"type": "Image"})");
    for (const char* kind : {"speed", "shield", "magnet", "coins"}) {
      // The bar's JSON goes in as an argument and not as part of the format text, so its single
      // braces are left alone. The leading comma needs an entry before it, here the health image.
      hud += fmt::format(R"(, {{"id": "{0}Panel", "name": "{0}Panel", "active": false,
          "transform": {{"type": "RectTransform"}}, "children": [{1}]}})",
                         kind, Ui(std::string(kind) + "Bar", R"({"type": "Image"})"));
    }
    hud += R"(, {"id": "quantumPanel", "name": "quantumPanel", "active": false, "transform": {"type": "RectTransform"},
          "children": [)" +
           Ui("quantumText", R"({"type": "Text"})") + "]}";
    hud += ", " + Ui("scoreText", R"({"type": "Text"})") + ", " + Ui("coinText", R"({"type": "Text"})");
    hud += ", " + Ui("avatarPicture", R"({"type": "RawImage"})") + ", " + Ui("popups", "");
    hud += ", " + Ui("fire", "", R"(, "active": false)");
    // Both the object and its component start switched off, so a test that finds them on knows the
    // game did it. The fixed joystick starts inactive for the same reason.
    hud += ", " + Ui("joystick", R"({"type": "FloatingJoystick", "enabled": false})", R"(, "active": false)");
    hud += ", " + Ui("fixedJoystick", "", R"(, "active": false)");
    hud += ", " + Ui("pause", R"({"type": "Image"}, {"type": "Button"})");
    // The cards bring their own leading commas, so they can only be appended after the widgets.
    // The closing text ends the children and the display itself.
    hud += cards + "]},";

    std::string gameOver = R"(
      {"id": "gameOver", "name": "GameOver", "active": false, "transform": {"type": "RectTransform"},
       "components": [{"type": "GameOverUI",
         "distaceCoveredText": {"ref": "goDistance", "component": "Text"},
         "distanceMultiplierText": {"ref": "goTier", "component": "Text"},
         "achivementsMultiplierText": {"ref": "goAchievements", "component": "Text"},
         "coinsText": {"ref": "goCoins", "component": "Text"}, "scoreText": {"ref": "goScore", "component": "Text"},
         "mainmenu": {"ref": "goMenu"}, "restart": {"ref": "goRestart"}}],
       "children": [)";
    for (const char* label : {"goDistance", "goTier", "goAchievements", "goCoins", "goScore"})
      gameOver += Ui(label, R"({"type": "Text"})") + ", ";
    // The buttons start at a tenth of their size, so finding one at full scale shows that the
    // game-over screen has run its course. They also close the list after the comma left by the
    // last label.
    gameOver += R"({"id": "goMenu", "name": "goMenu", "scale": [0.1, 0.1, 0.1], "transform": {"type": "RectTransform"}},
                   {"id": "goRestart", "name": "goRestart", "scale": [0.1, 0.1, 0.1],
                    "transform": {"type": "RectTransform"}}]},)";

    // The player starts inactive, and tests wait for it to become active before they steer. With
    // the default factor of 200 points per 10 m, 100 m of flight scores 2000.
    const std::string player = fmt::format(R"(
      {{"id": "player", "name": "Player", "tag": "Player", "active": false, "components": [
        {{"type": "Rigidbody", "useGravity": false}}, {{"type": "CapsuleCollider", "radius": 0.3, "height": 1}},
        {{"type": "PlayerMovement", "Velocity": 10, "StrafeSpeed": 5, "MaxVelocityCap": 10, "RB": {{"ref": "player"}}}},
        {{"type": "HealthScript", "totalHealth": 100}},
        {{"type": "PlayerInteractions"}},
        {{"type": "ScoreManager", "scoreIncrementFactor": {},
          "scoreText": {{"ref": "scoreText", "component": "Text"}}, "coinText": {{"ref": "coinText", "component": "Text"}}}},
        {{"type": "PatchDetector", "m_TutorialManager": {{"ref": "tutorial", "component": "TutorialManager"}}}}],
       "children": [{{"name": "Model", "components": [{{"type": "Animator"}}]}}]}},)",
                                           o.scoreFactor);

    std::string stretch;
    std::string obstacleRefs;
    for (int i = 0; i < 4; ++i) {
      // Lesson i stands at 20 * (i + 1) m, so the last is at 80. The trigger is a child at local z
      // 0 and stays out of play until its inactive parent is switched on.
      stretch += fmt::format(R"(
        {{"id": "lesson{0}", "name": "Lesson{0}", "active": false, "position": [0, 0, {1}], "children": [{2}]}},)",
                             i, 20 * (i + 1), Trigger("Avoid", "Avoid", 0.0f));
      obstacleRefs += fmt::format(R"({}{{"ref": "lesson{}"}})", i ? ", " : "", i);
    }
    // Lies beyond the last lesson and before the coins and walls, so that the tutorial, during
    // which the player is invincible, is over when the first wall is reached.
    stretch += Trigger("TutorialEnd", "TutorialComplete", 100.0f) + ",";
    for (int i = 0; i < 3; ++i) stretch += Trigger("Coin", "Collectible", 130.0f + 5.0f * i) + ",";
    // The wall's own component goes in through the trigger's extra text, with the comma that this
    // needs.
    for (float z : {170.0f, 200.0f})
      stretch += Trigger("Wall", "Obstacles", z, fmt::format(R"(, {{"type": "HoverWall", "damageValue": {}}})",
                                                             o.wallDamage)) +
                 ",";

    // Cards and obstacles are listed in the same order, which pairs card i with lesson i. The
    // object starts inactive and is seen active only when the device has not had the tutorial.
    const std::string tutorialObject = fmt::format(R"(
      {{"id": "tutorial", "name": "Tutorial", "active": false, "components": [{{"type": "TutorialManager",
        "m_PlayerMovement": {{"ref": "player", "component": "PlayerMovement"}},
        "m_ControlsManager": {{"ref": "controls", "component": "ControlsManager"}},
        "HealthController": {{"ref": "player", "component": "HealthScript"}},
        "MobileTutorials": [{}], "Obstacles": [{}],
        "fixedJoystick": {{"ref": "fixedJoystick"}}, "floatingJoystick": {{"ref": "joystick"}},
        "pauseButton": {{"ref": "pause", "component": "Button"}}}}]}},)",
                                                   cardRefs, obstacleRefs);

    // The floor runs from z = -200 to 2200, well past the 300 m of patches. The last object has no
    // comma after it, since it may end the scene.
    const std::string rest = R"(
      {"id": "controls", "name": "Controls", "components": [{"type": "ControlsManager"}]},
      {"name": "SaveData", "components": [{"type": "SaveData", "savedDataString": "RunSave"}]},
      {"name": "Floor", "position": [0, -3, 1000], "components": [{"type": "BoxCollider", "size": [40, 1, 2400]}]},
      {"id": "characterParent", "name": "CharacterParent", "active": false},
      {"id": "characterCam", "name": "CharacterCam", "components": [{"type": "Camera", "enabled": false}]},
      {"id": "spawner", "name": "Spawner"},
      {"id": "loading", "name": "Loading"})";

    // Starts with a comma because it follows the last object of a complete list. The runner sits
    // on an object of its own that is active from the start, while the avatar it controls begins
    // inactive and has no collider.
    const std::string ghost = R"(,
      {"name": "Ghost Run", "components": [
        {"type": "GhostRecorder", "movement": {"ref": "player", "component": "PlayerMovement"}},
        {"type": "GhostRunner", "movement": {"ref": "player", "component": "PlayerMovement"}, "ghost": {"ref": "ghost"},
         "ghostMaterial": "materials/glass"}]},
      {"id": "ghost", "name": "Ghost", "active": false, "children": [{"name": "Body",
        "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer"}, {"type": "Animator"}]}]})";
    std::string objects = o.trackFirst ? track + gameplay : gameplay + track;
    // Every piece before rest ends in a comma, and rest does not. A new piece belongs before rest,
    // or must bring a leading comma as the ghost does.
    objects += hud + gameOver + player + stretch + tutorialObject + rest + (o.ghost ? ghost : "");
    return R"({"objects": [)" + objects + "]}";
  }
};

}  // namespace skyvane::test
