// A button that opens a fixed link in the system browser (the link is the scene's).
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

}  // namespace skyvane
