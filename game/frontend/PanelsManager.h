// The menu's panels, one shown at a time: opening one hides the one that was shown. The panels are the
// scene's list; the menu's buttons open them by their place in it.
#pragma once

#include <vector>

#include "platform/core/Core.h"

namespace skyvane {

class PanelsManager : public sky::Behaviour {
 public:
  std::vector<sky::Ref<sky::GameObject>> _panelsList;
  int32_t currentPanelIndex = 0;

  // An index outside the list is refused with a log line; the shown panel stays.
  void OpenPanel(int index);

  void Awake() override;
  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
