#include "game/frontend/FrontendModule.h"

#include "game/frontend/AdditionalImageColorChangeOnButtonHover.h"
#include "game/frontend/ChildEnablerDisabler.h"
#include "game/frontend/DebugManager.h"
#include "game/frontend/DemoAchievementHandler.h"
#include "game/frontend/DevicePrompt.h"
#include "game/frontend/LeadOnToMainMenu.h"
#include "game/frontend/LeaderBoardItemUI.h"
#include "game/frontend/LeaderBoardMPItemUI.h"
#include "game/frontend/LeaderBoardUIController.h"
#include "game/frontend/MainMenuUIController.h"
#include "game/frontend/Spinner.h"
#include "game/frontend/SpriteSwapOnHover.h"
#include "game/frontend/TextColorChangeOnButtonHover.h"
#include "game/frontend/UIButtonClickSound.h"
#include "game/multiplayer/MultiplayerModule.h"
#include "platform/core/Registration.h"
#include "platform/ui/UiEvent.h"

namespace skyvane {

void RegisterFrontendModule() {
  static bool registered = false;
  if (std::exchange(registered, true)) return;
  RegisterMultiplayerModule();
  sky::ComponentRegistry::Register<AdditionalImageColorChangeOnButtonHover>();
  sky::ComponentRegistry::Register<ChildEnablerDisabler>();
  sky::ComponentRegistry::Register<DebugManager>();
  sky::ComponentRegistry::Register<DemoAchievementHandler>();
  SKY_UI_METHOD(DemoAchievementHandler, ClaimAchievement);
  SKY_UI_METHOD(DemoAchievementHandler, ResetAllData);
  SKY_UI_METHOD(DemoAchievementHandler, SceneChange);
  SKY_UI_METHOD(DemoAchievementHandler, OpenPersistentDataPath);
  sky::ComponentRegistry::Register<DevicePrompt>();
  sky::ComponentRegistry::Register<DeviceVisibility>();
  sky::ComponentRegistry::Register<LeadOnToMainMenu>();
  sky::ComponentRegistry::Register<LeaderBoardItemUI>();
  sky::ComponentRegistry::Register<LeaderBoardMPItemUI>();
  sky::ComponentRegistry::Register<LeaderBoardUIController>();
  SKY_UI_METHOD(LeaderBoardUIController, SetTab);
  SKY_UI_METHOD(LeaderBoardUIController, Close);
  sky::ComponentRegistry::Register<MainMenuUIController>();
  SKY_UI_METHOD(MainMenuUIController, OnClick);
  SKY_UI_METHOD(MainMenuUIController, PlayClickSFX);
  sky::ComponentRegistry::Register<Spinner>();
  sky::ComponentRegistry::Register<SpriteSwapOnHover>();
  sky::ComponentRegistry::Register<TextColorChangeOnButtonHover>();
  sky::ComponentRegistry::Register<UIButtonClickSound>();
}

}  // namespace skyvane
