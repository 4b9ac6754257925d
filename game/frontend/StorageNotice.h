// The main menu's notice that this run's progress will not be kept: the preferences store found it could not
// write its file (a read-only file or data folder) and plays on from memory. Saying so only in the log left the
// player to find out after quitting. Shown over the menu (and over its panels, which would otherwise cover
// it) on the first menu of a run of the app and never again in that run; its button puts it away.
#pragma once

#include "platform/core/Core.h"
#include "platform/ui/Button.h"

namespace skyvane {

class StorageNotice : public sky::Behaviour {
 public:
  sky::Ref<sky::Button> dismissButton;

  // Whether the notice has been shown in this run of the app.
  static inline bool shownThisRun = false;

  void Dismiss();

  void Awake() override;
  void Start() override;
  void Fields(sky::FieldVisitor& v) override { v("dismissButton", dismissButton); }
};

}  // namespace skyvane
