/*
 * Registers the avatar components with the platform, together with the panel's UI methods and the
 * menu avatar's animation events.
 */
#include "game/avatars/AvatarsModule.h"

#include "game/avatars/AvatarTurntable.h"
#include "game/avatars/DLCFetcher.h"
#include "game/avatars/DownloadSelectedNimbrel.h"
#include "game/avatars/MainMenuNimbrelAnimation.h"
#include "game/avatars/NFTSelectionUIController.h"
#include "game/avatars/NFTUIItem.h"
#include "game/powerups/PowerupsModule.h"
#include "platform/anim/AnimationEvents.h"
#include "platform/core/Registration.h"
#include "platform/ui/UiEvent.h"

namespace skyvane {

void RegisterAvatarsModule() {
  static bool registered = false;
  // The flag is set before the work starts, so a repeated or nested call returns here and nothing
  // is registered twice.
  if (std::exchange(registered, true)) return;
  RegisterPowerupsModule();
  sky::ComponentRegistry::Register<AvatarTurntable>();
  sky::ComponentRegistry::Register<DLCFetcher>();
  sky::ComponentRegistry::Register<NFTUIItem>();
  sky::ComponentRegistry::Register<NFTSelectionUIController>();
  SKY_UI_METHOD(NFTSelectionUIController, Open);
  SKY_UI_METHOD(NFTSelectionUIController, Close);
  sky::ComponentRegistry::Register<DownloadSelectedNimbrel>();
  sky::ComponentRegistry::Register<MainMenuNimbrelAnimation>();
  // The menu avatar's clips enter the code through these two: PlayClip for their sounds,
  // StartGameplay for the step on to play.
  SKY_REGISTER_ANIMATION_EVENT(MainMenuNimbrelAnimation, PlayClip);
  SKY_REGISTER_ANIMATION_EVENT(MainMenuNimbrelAnimation, StartGameplay);
}

}  // namespace skyvane
