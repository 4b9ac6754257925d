// Power snatching, a race power-up: it takes the opponent's running power-ups. Each kind the snatcher does
// not already run starts afresh on the snatcher; every effect of the opponent ends. It lives for one frame.
#pragma once

#include <vector>

#include "game/powerups/BasePowerup.h"

namespace skyvane {

class IRaceController;

class PowerSnatching : public BasePowerup {
 public:
  // The race controller (game/multiplayer).
  sky::Ref<IRaceController> m_GameplayController;
  sky::Ref<PlayerInteractions> m_MyPlayerInteraction;
  // This player's effects when the snatch began.
  std::vector<sky::Ref<IPlayerEffect>> currentPowerupList;

  void DestroyPowerup() override;

  void Start() override;

 protected:
  PowerSnatching() = default;
  friend struct sky::ComponentAccess;

 private:
  bool AlreadyRuns(PowerupType type) const;
};

}  // namespace skyvane
