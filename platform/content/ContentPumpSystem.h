// Advances the shared content catalogue once a frame, in the pump phase right after the HTTP client, so a
// download that finishes in a frame is seen by its operation in that same frame.
#pragma once

#include "platform/core/Engine.h"

namespace sky {

class ContentPumpSystem : public EngineSystem {
 public:
  void OnPump() override;
  int Order() const override { return -90; }
};

}  // namespace sky
