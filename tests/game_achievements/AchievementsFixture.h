// A headless engine with its own preferences store, and achievement definitions written as assets of the
// test's content folder, so a test can run the manager (and the scene's save) over a real store, restart the
// program, and see what came back.
#pragma once

#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/achievements/AchievementsManager.h"
#include "game/achievements/AchievementsSave.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "platform/prefs/PlayerPrefs.h"
#include "tests/support/EngineFixture.h"

namespace skyvane::test {

class AchievementsTest : public sky::test::EngineTest {
 protected:
  ~AchievementsTest() override {
    engine.reset();
  }

  // Writes an achievement asset; `fields` are its settings beyond the key (incremental unless they say not).
  void Define(const std::string& id, const std::string& fields) {
    WriteContent("resources/" + id + ".json",
                 fmt::format(R"({{"type": "Achievements", "achievementID": "{}", "isIncremental": true, {}}})", id,
                             fields));
    ids_.push_back(id);
  }

  // The long-lived manager over every defined achievement, woken and started.
  AchievementsManager* StartManager(bool isDebug = true) {
    hub = GameController::Instance();
    sky::GameObject* go = sky::GameObject::Create("Achievements");
    go->SetActive(false);
    auto* m = go->AddComponent<AchievementsManager>();
    for (const std::string& id : ids_) m->defaultAchievements.push_back(Def(id));
    m->isDebug = isDebug;
    go->SetActive(true);
    Step();
    return m;
  }

  // The manager and the scene's save over the same definitions, started in the same frame as in the game.
  AchievementsManager* StartWithSave() {
    sky::GameObject* saveObject = sky::GameObject::Create("AchievementsSave");
    save = saveObject->AddComponent<AchievementsSave>();
    for (const std::string& id : ids_) save->achievements.push_back(Def(id));
    return StartManager();
  }

  // The app quits and starts again: only the device's files remain.
  void Restart() {
    engine.reset();
    sky::PlayerPrefs::Close();
    sky::EngineOptions options;
    options.seed = 12345;
    engine = std::make_unique<sky::Engine>(options);
    hub = nullptr;
    save = nullptr;
  }

  static AchievementConfig Report(GameplayType type, float value, bool increment,
                                  AchievementType kind = AchievementType::Gameplay) {
    AchievementConfig c;
    c.isIncremental = true;
    c.achievementType = kind;
    c.gameplayType = type;
    c.value = value;
    c.valueIncrement = increment;
    return c;
  }

  static std::shared_ptr<Achievements> Def(const std::string& id) { return sky::Resources::Load<Achievements>(id); }
  static float Score(const std::string& id) { return Def(id)->currentScore; }
  static std::string Stored() { return sky::PlayerPrefs::GetString(GamePreferences::AchievementsKey); }

  GameController* hub = nullptr;
  AchievementsSave* save = nullptr;
  std::vector<std::string> ids_;
};

}  // namespace skyvane::test
