// Pumps the shared HTTP client once a frame in the engine's pump phase, ahead of everything that waits on
// downloads. Added to the engine the first time the shared client is given a request.
#pragma once

#include "platform/core/Engine.h"

namespace sky {

class HttpPumpSystem : public EngineSystem {
 public:
  void OnPump() override;
  int Order() const override { return -100; }
};

}  // namespace sky
