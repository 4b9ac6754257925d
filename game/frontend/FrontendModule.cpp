/*
 * Registers the front end's component classes with the component registry and names, through
 * SKY_UI_METHOD, the methods of theirs that the UI layer may use. It all happens in one function
 * that does its work on the first call only and brings in the multiplayer module before its own
 * classes. In this list a class is registered ahead of the lines that name its methods, and a
 * class without such lines is registered as a component alone.
 */
#include "game/frontend/FrontendModule.h"

#include "game/frontend/AdditionalImageColorChangeOnButtonHover.h"
#include "game/frontend/ChildEnablerDisabler.h"
#include "game/frontend/ConsentScreenUIController.h"
#include "game/frontend/ControlsRemapUI.h"
#include "game/frontend/DebugManager.h"
#include "game/frontend/DemoAchievementHandler.h"
#include "game/frontend/DevicePrompt.h"
#include "game/frontend/FocusFrame.h"
#include "game/frontend/LeadOnToMainMenu.h"
#include "game/frontend/LeaderBoardItemUI.h"
#include "game/frontend/LeaderBoardMPItemUI.h"
#include "game/frontend/LeaderBoardUIController.h"
#include "game/frontend/MainMenuUIController.h"
#include "game/frontend/OpenLinkOnClick.h"
#include "game/frontend/PanelsManager.h"
#include "game/frontend/SettingsUIController.h"
#include "game/frontend/Spinner.h"
#include "game/frontend/SpriteSwapOnHover.h"
#include "game/frontend/StorageNotice.h"
#include "game/frontend/TextColorChangeOnButtonHover.h"
#include "game/frontend/UIButtonClickSound.h"
#include "game/multiplayer/MultiplayerModule.h"
#include "platform/core/Registration.h"
#include "platform/ui/UiEvent.h"

namespace skyvane {

void RegisterFrontendModule() {
  static bool registered = false;
  // std::exchange sets the flag and hands back its old value in one step: the first call reads
  // false and goes on, a later one reads true and returns. As the flag is set before any work, a
  // call made from within the registration below would return at once too.
  if (std::exchange(registered, true)) return;
  RegisterMultiplayerModule();
  sky::ComponentRegistry::Register<AdditionalImageColorChangeOnButtonHover>();
  sky::ComponentRegistry::Register<ChildEnablerDisabler>();
  sky::ComponentRegistry::Register<ConsentScreenUIController>();
  sky::ComponentRegistry::Register<ControlsRemapUI>();
  sky::ComponentRegistry::Register<DebugManager>();
  sky::ComponentRegistry::Register<DemoAchievementHandler>();
  sky::ComponentRegistry::Register<FocusFrame>();
  SKY_UI_METHOD(DemoAchievementHandler, ClaimAchievement);
  SKY_UI_METHOD(DemoAchievementHandler, ResetAllData);
  SKY_UI_METHOD(DemoAchievementHandler, SceneChange);
  SKY_UI_METHOD(DemoAchievementHandler, OpenPersistentDataPath);
  sky::ComponentRegistry::Register<DevicePrompt>();
  // No include above bears this class's name; its declaration arrives through one of the other
  // headers, so check for it before dropping an include that seems unneeded.
  sky::ComponentRegistry::Register<DeviceVisibility>();
  sky::ComponentRegistry::Register<LeadOnToMainMenu>();
  sky::ComponentRegistry::Register<LeaderBoardItemUI>();
  sky::ComponentRegistry::Register<LeaderBoardMPItemUI>();
  sky::ComponentRegistry::Register<LeaderBoardUIController>();
  // The macro takes methods with and without a parameter: SetTab receives the tab's name as a
  // string, Close receives nothing.
  SKY_UI_METHOD(LeaderBoardUIController, SetTab);
  SKY_UI_METHOD(LeaderBoardUIController, Close);
  sky::ComponentRegistry::Register<MainMenuUIController>();
  SKY_UI_METHOD(MainMenuUIController, OnClick);
  SKY_UI_METHOD(MainMenuUIController, PlayClickSFX);
  SKY_UI_METHOD(MainMenuUIController, ResetToInitialPos);
  SKY_UI_METHOD(MainMenuUIController, OnMusicClicked);
  sky::ComponentRegistry::Register<OpenLinkOnClick>();
  // The member-pointer type spells out the OpenUrl that takes no arguments and returns nothing,
  // which is how C++ singles out one function of an overloaded name.
  SKY_UI_METHOD_OF(OpenLinkOnClick, OpenUrl, void (OpenLinkOnClick::*)());
  sky::ComponentRegistry::Register<PanelsManager>();
  SKY_UI_METHOD(PanelsManager, OpenPanel);
  sky::ComponentRegistry::Register<SettingsUIController>();
  sky::ComponentRegistry::Register<StorageNotice>();
  // These belong to SettingsUIController, registered two lines up: the macro's first argument ties
  // a method to its class, not the Register line just before it.
  SKY_UI_METHOD(SettingsUIController, OnMusicClicked);
  SKY_UI_METHOD(SettingsUIController, OnSoundClicked);
  SKY_UI_METHOD(SettingsUIController, OnReducedMotionClicked);
  SKY_UI_METHOD(SettingsUIController, OnSafePaletteClicked);
  SKY_UI_METHOD(SettingsUIController, OnAccountClicked);
  SKY_UI_METHOD(SettingsUIController, OnRestorePurchases);
  SKY_UI_METHOD(SettingsUIController, OnSupportClicked);
  SKY_UI_METHOD(SettingsUIController, OnStatsClicked);
  SKY_UI_METHOD(SettingsUIController, OnClose);
  sky::ComponentRegistry::Register<Spinner>();
  sky::ComponentRegistry::Register<SpriteSwapOnHover>();
  sky::ComponentRegistry::Register<TextColorChangeOnButtonHover>();
  sky::ComponentRegistry::Register<UIButtonClickSound>();
}

}  // namespace skyvane
