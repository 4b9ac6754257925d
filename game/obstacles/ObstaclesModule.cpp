/*
 * Makes the obstacle components known to the engine's component registry, after the track module
 * they are registered on top of. It also exposes one method to animation events. Calling it
 * repeatedly is harmless, since a static flag lets only the first call through.
 */
#include "game/obstacles/ObstaclesModule.h"

#include "game/obstacles/Bullet.h"
#include "game/obstacles/CannonBullet.h"
#include "game/obstacles/Destructor.h"
#include "game/obstacles/EMP.h"
#include "game/obstacles/HoverWall.h"
#include "game/obstacles/Jackhammer.h"
#include "game/obstacles/JumpBot.h"
#include "game/obstacles/LaserBeam.h"
#include "game/obstacles/LoftyBot1.h"
#include "game/obstacles/LoftyBot2.h"
#include "game/obstacles/MineBomb.h"
#include "game/obstacles/MinibotHitTrigger.h"
#include "game/obstacles/Pulsers.h"
#include "game/obstacles/SingleBlade.h"
#include "game/obstacles/Slicker.h"
#include "game/obstacles/SpaceCraft.h"
#include "game/obstacles/TurbineFan.h"
#include "game/obstacles/XLiquidBarrel.h"
#include "game/track/TrackModule.h"
#include "platform/anim/AnimationEvents.h"
#include "platform/core/Registration.h"

namespace skyvane {

void RegisterObstaclesModule() {
  static bool registered = false;
  // std::exchange sets the flag and returns its old value: false on the first call, which goes on,
  // and true on later ones, which return. The flag is already set while the track module
  // registers.
  if (std::exchange(registered, true)) return;
  RegisterTrackModule();
  sky::ComponentRegistry::Register<Bullet>();
  sky::ComponentRegistry::Register<CannonBullet>();
  sky::ComponentRegistry::Register<Destructor>();
  sky::ComponentRegistry::Register<EMP>();
  sky::ComponentRegistry::Register<HoverWall>();
  sky::ComponentRegistry::Register<Jackhammer>();
  sky::ComponentRegistry::Register<JumpBot>();
  sky::ComponentRegistry::Register<LaserBeam>();
  sky::ComponentRegistry::Register<LoftyBot1>();
  sky::ComponentRegistry::Register<LoftyBot2>();
  sky::ComponentRegistry::Register<MineBomb>();
  sky::ComponentRegistry::Register<MinibotHitTrigger>();
  // Animation events reach MetalHit through this entry, as no C++ code here calls it.
  SKY_REGISTER_ANIMATION_EVENT(MinibotHitTrigger, MetalHit);
  sky::ComponentRegistry::Register<Pulsers>();
  sky::ComponentRegistry::Register<SingleBlade>();
  // Slicker and SpaceCraft bring in RoamingObstacle as their base; it has a protected constructor
  // and is not registered itself.
  sky::ComponentRegistry::Register<Slicker>();
  sky::ComponentRegistry::Register<SpaceCraft>();
  sky::ComponentRegistry::Register<TurbineFan>();
  sky::ComponentRegistry::Register<XLiquidBarrel>();
}

}  // namespace skyvane
