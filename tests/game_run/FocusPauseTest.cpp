// A lost window focus holds a single-player run: through the heads-up pause button where there is one (the
// pause menu shows and stays after the focus returns), through the controller where there is none (resumed when
// the focus returns); a run the player paused, or one that is over, is left as it is.
#include <gtest/gtest.h>

#include <string>

#include "game/core/GameController.h"
#include "game/run/FocusPause.h"
#include "game/run/GameplayController.h"
#include "tests/support/EngineFixture.h"

namespace skyvane {
namespace {

class FocusPauseTest : public sky::test::EngineTest {
 protected:
  // A hub, a controller and, if asked, the heads-up pause button that pauses and shows the pause menu.
  void Load(bool withPauseButton) {
    std::string objects = R"(
        {"name": "Hub", "components": [{"type": "GameController"}]},
        {"id": "gc", "name": "Gameplay", "components": [{"type": "GameplayController"}]},
        {"id": "menu", "name": "PauseMenu", "active": false, "transform": {"type": "RectTransform"}})";
    if (withPauseButton) {
      objects += R"(,
        {"name": "Pause", "transform": {"type": "RectTransform"}, "components": [{"type": "Button", "onClick": [
          {"target": {"ref": "gc"}, "component": "GameplayController", "method": "PauseGame"},
          {"target": {"ref": "menu"}, "method": "SetActive", "argument": true}]}]})";
    }
    WriteContent("scenes/Run.json", R"({"objects": [)" + objects + "]}");
    sky::SceneManager::LoadScene("Run");
    Step(2);
    engine->GetOrAddSystem<FocusPause>();
  }
  static bool MenuShown() {
    sky::GameObject* menu = nullptr;
    sky::ForEachSceneObject(true, [&](sky::GameObject* go) {
      if (go->name() == "PauseMenu") menu = go;
    });
    return menu && menu->activeSelf();
  }
  static float Scale() { return sky::Time::timeScale(); }
};

TEST_F(FocusPauseTest, LostFocusPausesThroughTheButtonAndTheMenuStaysAfterwards) {
  Load(true);
  engine->SetApplicationFocus(false);
  EXPECT_EQ(Scale(), 0.0f);
  EXPECT_TRUE(MenuShown());
  engine->SetApplicationFocus(true);
  Step();
  EXPECT_EQ(Scale(), 0.0f) << "the player goes on from the pause menu";
  EXPECT_TRUE(MenuShown());
}

TEST_F(FocusPauseTest, WithoutAButtonTheRunIsHeldAndResumedWithTheFocus) {
  Load(false);
  engine->SetApplicationFocus(false);
  EXPECT_EQ(Scale(), 0.0f);
  engine->SetApplicationFocus(true);
  EXPECT_EQ(Scale(), 1.0f);
}

TEST_F(FocusPauseTest, ARunPausedOrEndedBeforehandIsLeftAsItIs) {
  Load(false);
  sky::FindObjectOfType<GameplayController>()->PauseGame();
  engine->SetApplicationFocus(false);
  engine->SetApplicationFocus(true);
  EXPECT_EQ(Scale(), 0.0f) << "a pause the player chose is not undone by the focus";

  sky::FindObjectOfType<GameplayController>()->ResumeGame();
  GameController::Current()->isGameOver = true;
  engine->SetApplicationFocus(false);
  EXPECT_EQ(Scale(), 1.0f) << "the game-over screen is not paused";
}

}  // namespace
}  // namespace skyvane
