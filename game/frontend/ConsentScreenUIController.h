// The consent screen of the first start: it covers the menu until the player agrees, and from then on hides
// itself as soon as it is made.
#pragma once

#include <string>

#include "platform/core/Core.h"
#include "platform/ui/Button.h"

namespace skyvane {

class ConsentScreenUIController : public sky::Behaviour {
 public:
  sky::Ref<sky::Button> agreeButton, privacyButton;
  // The privacy policy's address; empty for the game's own (the setting OpenLinkOnClick.h describes).
  std::string url;

  void OnAgree();
  void OnPrivacy();

  void Awake() override;
  void Start() override;
  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
