// A button that opens a fixed link in the system browser (the link is the scene's). An empty link is the game's
// privacy policy, whose address is a setting (GamingAPIConfig's privacyPolicyURL) rather than something each
// scene repeats.
#pragma once

#include <string>

#include "platform/core/Core.h"

namespace skyvane {

class OpenLinkOnClick : public sky::Behaviour {
 public:
  std::string URl;

  void OpenUrl();
  // Kept for buttons wired to the one-argument form: the link is always the scene's, never the caller's.
  void OpenUrl(const std::string& url);

  void Fields(sky::FieldVisitor& v) override { v("URl", URl); }
};

// Hands a link to the system browser; a link it refuses (not http, https or mailto) is logged.
void OpenInBrowser(const std::string& url);

// The privacy policy's address from the settings; empty (logged) when there is none.
std::string PrivacyPolicyUrl();

// `link`, or the privacy policy when it is empty.
std::string LinkOrPrivacyPolicy(const std::string& link);

}  // namespace skyvane
