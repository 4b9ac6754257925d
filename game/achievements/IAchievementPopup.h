#pragma once

namespace skyvane {

class Achievements;

// What the achievements manager needs of the pop-up shown when an achievement completes: a way to show which
// one. The pop-up template's root carries a component that implements it.
class IAchievementPopup {
 public:
  virtual ~IAchievementPopup() = default;
  virtual void SetAchievementData(const Achievements& achievement) = 0;
};

}  // namespace skyvane
