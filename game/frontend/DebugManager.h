// The switch for the log: with ShowConsoleLogs off, the engine's log goes quiet on the first frame for the rest
// of the run.
#pragma once

#include "platform/core/Core.h"

namespace skyvane {

class DebugManager : public sky::Behaviour {
 public:
  bool ShowConsoleLogs = false;

  void Start() override;
  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
