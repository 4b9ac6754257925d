// Marks the control that keyboard and gamepad navigation starts from on its panel: when the panel is the
// topmost one with controls and nothing there is selected, the first move, Tab or submit picks this one (a
// game-over screen's restart, a pause menu's resume). When its panel comes up it is selected at once, so its
// look says what Enter will press.
#pragma once

#include "platform/core/Component.h"

namespace sky {

class DefaultSelectable : public Behaviour {
 public:
  // Enabled markers on active objects.
  static const std::vector<DefaultSelectable*>& all();
  // True once after a marker was enabled: the event system then selects the new panel's default.
  static bool TakeNewlyEnabled();

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace sky
