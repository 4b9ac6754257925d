// In the main menu: when the race scene sent the player back (no opponent came, the room could not be made,
// the server went away), opens the room browser again with the reason in it.
#pragma once

#include "platform/core/Core.h"

namespace skyvane {

class RoomUIController;

class RoomBrowserReturn : public sky::Behaviour {
 public:
  sky::Ref<sky::GameObject> panel;
  sky::Ref<RoomUIController> browser;

  void Start() override;
  void Fields(sky::FieldVisitor& v) override {
    v("panel", panel);
    v("browser", browser);
  }
};

}  // namespace skyvane
