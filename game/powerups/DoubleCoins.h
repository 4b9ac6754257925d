// Double coins: every coin counts twice while it runs, however it is collected, and the heads-up "2x" shows.
#pragma once

#include "game/powerups/BasePowerup.h"

namespace skyvane {

class ScoreManager;

class DoubleCoins : public BasePowerup {
 public:
  sky::Ref<ScoreManager> scoreManager;

  void InitializePowerup() override;
  void ConsumePowerup() override;
  void DestroyPowerup() override;

  void Start() override;

  static constexpr float kMultiplier = 2.0f;

 protected:
  DoubleCoins() = default;
  friend struct sky::ComponentAccess;
};

}  // namespace skyvane
