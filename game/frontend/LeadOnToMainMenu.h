// The loading screen's way on to the main menu: once the start-up content is ready (the API controller's
// start-up download has raised the login event), and the loading character has had a moment for its second
// animation, the menu is loaded. A later visit, on the way back from a run, finds the content ready and goes
// straight on after the same moment.
#pragma once

#include <string>

#include "platform/core/Core.h"

namespace skyvane {

class LeadOnToMainMenu : public sky::Behaviour {
 public:
  std::string sceneName = "Main Menu";
  // Real seconds between the content being ready and the menu being loaded.
  float delay = 1.5f;

  void Start() override;
  void Fields(sky::FieldVisitor& v) override {
    v("sceneName", sceneName);
    v("delay", delay);
  }

 private:
  sky::Routine LeadOn();
};

}  // namespace skyvane
