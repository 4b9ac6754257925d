// A loading overlay with two labels: one for what is loading, one for a status line. Each setter writes its
// label, then shows or hides the whole overlay.
#pragma once

#include <string>

#include "platform/core/Core.h"
#include "platform/ui/Text.h"

namespace skyvane {

class LoadingHelper : public sky::Behaviour {
 public:
  sky::Ref<sky::Text> statusText;
  sky::Ref<sky::Text> loadingText;

  void SetLoading(bool active, const std::string& message);
  void SetStatusText(bool active, const std::string& message);

  void Fields(sky::FieldVisitor& v) override {
    v("statusText", statusText);
    v("loadingText", loadingText);
  }
};

}  // namespace skyvane
