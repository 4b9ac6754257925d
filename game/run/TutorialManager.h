// The first-run tutorial: four steps teach up, down, left and right. Each step stops the avatar, shows its
// hint card, narrows the movement input to the taught direction and switches on one prepared obstacle; the
// avatar flies on once the player pushes that way. The "TutorialComplete" volume at the end of the stretch
// ends it: the player is vulnerable again, every direction is allowed, and OnTutorialComplete tells the
// track to start normal play.
#pragma once

#include <cstdint>
#include <vector>

#include "game/player/ITutorialSteps.h"
#include "platform/core/Core.h"

namespace sky {
class Button;
}

namespace sky {
class Text;
}  // namespace sky

namespace skyvane {

class ControlsManager;
class HealthScript;
class PlayerMovement;

class TutorialManager : public sky::Behaviour, public ITutorialSteps {
 public:
  // ---- configured ----
  sky::Ref<PlayerMovement> m_PlayerMovement;
  sky::Ref<ControlsManager> m_ControlsManager;
  sky::Ref<HealthScript> HealthController;
  // Cards 0 to 3 teach up, down, left and right; card 4 is the closing card.
  std::vector<sky::Ref<sky::GameObject>> MobileTutorials;
  // The tutorial's obstacles, switched on one per step.
  std::vector<sky::Ref<sky::GameObject>> Obstacles;
  sky::Ref<sky::GameObject> fixedJoystick;
  sky::Ref<sky::GameObject> floatingJoystick;
  // Not clickable while a step runs.
  sky::Ref<sky::Button> pauseButton;
  // May be absent: a short notice when a barrier sends the avatar back, saying what the lesson asks.
  sky::Ref<sky::GameObject> missHint;
  sky::Ref<sky::Text> missHintText;

  // ---- run-time ----
  int32_t UICount = 0;
  int32_t ObstacleCount = 0;
  bool Interacting = false;
  std::vector<sky::Ref<sky::GameObject>> TutorialsUI;
  sky::Event<> OnTutorialComplete;

  // Starts the step of card UICount.
  void TutorialInteraction() override;
  // Takes back the current lesson card and moves on to the next one.
  void ReturnUI() override;
  // Ends the tutorial.
  void TutorialComplete();
  // The avatar hit the lesson's barrier and slid back: the notice repeats the card's hint for a moment.
  void ShowMissHint() override;
  static constexpr float kMissHintSeconds = 2.5f;
  static constexpr const char* kMissHintPrefix = "Bounced back! ";

  void Start() override;
  void Update() override;
  void Fields(sky::FieldVisitor& v) override;

  // Cards 0 to 3 are lessons; the card after them closes the tutorial.
  static constexpr int32_t kLessonCount = 4;
  static constexpr float kFirstStepDelay = 0.25f;
  static constexpr float kStepSlideSeconds = 0.25f;
  static constexpr float kClosingSlideSeconds = 1.0f;
  static constexpr float kClosingHoldSeconds = 1.5f;

 protected:
  friend struct sky::ComponentAccess;
  TutorialManager() = default;

 private:
  sky::Routine FirstStepAfterDelay();
  sky::GameObject* Card(int32_t index) const;
};

}  // namespace skyvane
