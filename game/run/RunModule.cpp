/*
 * Registers this module's components with the engine's registry, once per process however often it
 * is called. The player module's registration runs first, and GameplayController also has five
 * methods exposed to the UI.
 */
#include "game/run/RunModule.h"

#include "game/player/PlayerModule.h"
#include "game/run/BlobShadows.h"
#include "game/run/CrashBeat.h"
#include "game/run/GameOverUI.h"
#include "game/run/GameplayController.h"
#include "game/run/MobileTutorialStep.h"
#include "game/run/GhostRecorder.h"
#include "game/run/GhostRunner.h"
#include "game/run/ScoreManager.h"
#include "game/run/StartPrompt.h"
#include "game/run/TrackReadyOverlay.h"
#include "game/run/TutorialManager.h"
#include "platform/core/Registration.h"
#include "platform/ui/UiEvent.h"

namespace skyvane {

void RegisterRunModule() {
  static bool registered = false;
  // The flag is set before the work starts, so a repeated or nested call returns at once. It is a
  // plain bool, so calls must not overlap on different threads.
  if (std::exchange(registered, true)) return;
  RegisterPlayerModule();
  sky::ComponentRegistry::Register<BlobShadows>();
  sky::ComponentRegistry::Register<CrashBeat>();
  sky::ComponentRegistry::Register<GameOverUI>();
  sky::ComponentRegistry::Register<GameplayController>();
  // Methods offered to the UI are listed one by one; other public ones, such as GamePlayStarted,
  // are not on the list.
  SKY_UI_METHOD(GameplayController, PauseGame);
  SKY_UI_METHOD(GameplayController, ResumeGame);
  SKY_UI_METHOD(GameplayController, PlayAgain);
  SKY_UI_METHOD(GameplayController, StartMainMeneScene);
  SKY_UI_METHOD(GameplayController, PlayClickSFX);
  sky::ComponentRegistry::Register<MobileTutorialStep>();
  sky::ComponentRegistry::Register<GhostRecorder>();
  sky::ComponentRegistry::Register<GhostRunner>();
  sky::ComponentRegistry::Register<ScoreManager>();
  sky::ComponentRegistry::Register<StartPrompt>();
  sky::ComponentRegistry::Register<TrackReadyOverlay>();
  sky::ComponentRegistry::Register<TutorialManager>();
}

}  // namespace skyvane
