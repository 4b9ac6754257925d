// Keeps a networked object of the race (a finish line, either device's) in the race scene. Objects made while an
// environment scene is the active one would otherwise go away with it when it is unloaded behind the racers.
#pragma once

#include "platform/core/Core.h"

namespace skyvane {

class KeepInRaceScene : public sky::Behaviour {
 public:
  void Awake() override;
};

}  // namespace skyvane
