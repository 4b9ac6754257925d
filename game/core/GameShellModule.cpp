/*
 * Makes the game shell's types known to the engine: first the engine modules, then the shell's
 * components and data assets. A function-local flag lets the first call do the work and turns
 * later ones into no-ops, so callers need not agree on who registers first. SoundController goes
 * into two tables, the component registry and the by-name list that GameServices::Add searches.
 */
#include "game/core/GameShellModule.h"

#include "game/core/AccessibilitySettings.h"
#include "game/core/AudioSrcToggle.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameController.h"
#include "game/core/GameServices.h"
#include "game/core/LoadingHelper.h"
#include "game/core/LoadingUIController.h"
#include "game/core/SaveData.h"
#include "game/core/SoundController.h"
#include "game/core/SoundManager.h"
#include "platform/audio/AudioModule.h"
#include "platform/camera/CameraModule.h"
#include "platform/core/Registration.h"
#include "platform/physics/PhysicsModule.h"
#include "platform/realtime/RealtimeModule.h"
#include "platform/ui/UiModule.h"

namespace skyvane {

void RegisterGameShellModule() {
  static bool registered = false;
  // The flag is set before any work, so a call arriving while registration is still running also
  // returns at once.
  if (std::exchange(registered, true)) return;
  // The engine modules every part of the game builds on.
  sky::RegisterPhysicsModule();
  sky::RegisterUiModule();
  sky::RegisterAudioModule();
  sky::RegisterCameraModule();
  sky::RegisterRealtimeModule();
  sky::ComponentRegistry::Register<AudioSrcToggle>();
  sky::ComponentRegistry::Register<EventManager>();
  sky::Resources::RegisterDataAsset<GameConstants>();
  sky::Resources::RegisterDataAsset<SafePalette>();
  sky::ComponentRegistry::Register<GameController>();
  sky::ComponentRegistry::Register<LoadingHelper>();
  sky::ComponentRegistry::Register<LoadingUIController>();
  sky::ComponentRegistry::Register<SaveData>();
  sky::ComponentRegistry::Register<SoundController>();
  // GameServices::Add finds the service by this exact text; another spelling there gives null and
  // a log line.
  GameServices::Register<SoundController>("SoundController");
  sky::Resources::RegisterDataAsset<SoundManager>();
}

}  // namespace skyvane
