// The loading screen's way on to the main menu: once the start-up content is ready (the API controller's
// start-up download has raised the login event) the menu is loaded, after `delay` real seconds if the scene asks
// for a moment more (by default none: the screen is up only as long as the start-up flow needs it). A later
// visit, on the way back from a run, finds the content ready and goes straight on.
#pragma once

#include <string>

#include "platform/core/Core.h"

namespace skyvane {

class LeadOnToMainMenu : public sky::Behaviour {
 public:
  std::string sceneName = "Main Menu";
  // Real seconds between the content being ready and the menu being loaded.
  float delay = 0.0f;

  void Start() override;
  void Fields(sky::FieldVisitor& v) override {
    v("sceneName", sceneName);
    v("delay", delay);
  }

 private:
  sky::Routine LeadOn();
};

}  // namespace skyvane
