/*
 * Makes the power-up components and their asset type known to the engine, once per process, with
 * the obstacles module registered ahead of them.
 */
#include "game/powerups/PowerupsModule.h"

#include "game/obstacles/ObstaclesModule.h"
#include "game/powerups/CoinMagnet.h"
#include "game/powerups/DoubleCoins.h"
#include "game/powerups/MineBombEffect.h"
#include "game/powerups/PowerSnatching.h"
#include "game/powerups/Powerup.h"
#include "game/powerups/PowerupPickup.h"
#include "game/powerups/QuantumPulse.h"
#include "game/powerups/Shield.h"
#include "game/powerups/SpeedIncrease.h"
#include "platform/core/Registration.h"

namespace skyvane {

void RegisterPowerupsModule() {
  static bool registered = false;
  // The exchange returns the old flag while setting it: the first call sees false and goes on,
  // later ones see true and leave.
  if (std::exchange(registered, true)) return;
  RegisterObstaclesModule();
  sky::ComponentRegistry::Register<CoinMagnet>();
  sky::ComponentRegistry::Register<DoubleCoins>();
  sky::ComponentRegistry::Register<MineBombEffect>();
  sky::ComponentRegistry::Register<PowerSnatching>();
  // A data asset, not a component, so it registers with the resources.
  sky::Resources::RegisterDataAsset<Powerup>();
  sky::ComponentRegistry::Register<PowerupPickup>();
  sky::ComponentRegistry::Register<QuantumPulse>();
  sky::ComponentRegistry::Register<Shield>();
  sky::ComponentRegistry::Register<SpeedIncrease>();
}

}  // namespace skyvane
