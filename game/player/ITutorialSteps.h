// The first-run tutorial (game/run's TutorialManager) as the player's contacts advance it.
#pragma once

namespace skyvane {

class ITutorialSteps {
 public:
  virtual ~ITutorialSteps() = default;
  // Takes back the hint on show.
  virtual void ReturnUI() = 0;
  // Shows the next step.
  virtual void TutorialInteraction() = 0;
  // A barrier sent the avatar back: says what the lesson asks.
  virtual void ShowMissHint() {}
};

}  // namespace skyvane
