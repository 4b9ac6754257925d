// The heads-up display's buttons reach the gameplay controller through calls named in the scene file.
#include <gtest/gtest.h>

#include "game/run/GameplayController.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventData.h"
#include "tests/support/EngineFixture.h"

namespace skyvane {
namespace {

// Loads a small scene whose two buttons name their target object, component and method as text,
// then clicks each and watches the game's time scale. Pausing must bring it to 0 and resuming back
// to 1. The names are matched at run time, so renaming a controller method without the scene text
// still compiles and fails only here.
class HudButtonsTest : public sky::test::EngineTest {};

TEST_F(HudButtonsTest, PauseAndResumeButtonsNamedInTheSceneFileWork) {
  WriteContent("scenes/Hud.json", R"({"objects": [
      {"id": "gc", "name": "Gameplay", "components": [{"type": "GameplayController"}]},
      {"name": "Pause", "transform": {"type": "RectTransform"}, "components": [{"type": "Button",
        "onClick": [{"target": {"ref": "gc"}, "component": "GameplayController", "method": "PauseGame"}]}]},
      {"name": "Resume", "transform": {"type": "RectTransform"}, "components": [{"type": "Button",
        "onClick": [{"target": {"ref": "gc"}, "component": "GameplayController", "method": "ResumeGame"}]}]}]})");
  sky::SceneManager::LoadSceneAsync("Hud", sky::LoadSceneMode::Additive);
  Step(2);
  sky::PointerEventData click;
  sky::GameObject::Find("Pause")->GetComponent<sky::Button>()->OnPointerClick(click);
  EXPECT_EQ(sky::Time::timeScale(), 0.0f);
  sky::GameObject::Find("Resume")->GetComponent<sky::Button>()->OnPointerClick(click);
  EXPECT_EQ(sky::Time::timeScale(), 1.0f);
  // Covers loading as well as both clicks; the last logged line serves as the failure message,
  // guarded because back() needs a non-empty list.
  EXPECT_EQ(log.CountLevel(sky::LogLevel::Error), 0) << (log.lines().empty() ? "" : log.lines().back().text);
}

}  // namespace
}  // namespace skyvane
