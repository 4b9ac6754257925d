#pragma once

namespace skyvane {

// What the player's interaction component needs of a running effect: a way to end it early.
class IPowerupSetup {
 public:
  virtual ~IPowerupSetup() = default;
  virtual void DestroyPowerup() = 0;
};

}  // namespace skyvane
