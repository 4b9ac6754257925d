/*
 * Makes the race's code known to the engine, once per process: the avatars module it builds on
 * first, then the race track lookup, the component types, the room data asset, and the methods
 * that UI elements call. RegisterMultiplayerModule() is the single entry point, and further calls
 * do nothing.
 */
#include "game/multiplayer/MultiplayerModule.h"

#include "game/avatars/AvatarsModule.h"
#include "game/multiplayer/CurrentRoom.h"
#include "game/multiplayer/GameplayControllerMultiplayer.h"
#include "game/multiplayer/KeepInRaceScene.h"
#include "game/multiplayer/LevelManager.h"
#include "game/multiplayer/MultiplayerHandler.h"
#include "game/multiplayer/ObjectsSpawnerMultiplayer.h"
#include "game/multiplayer/PatchManagerMultiplayer.h"
#include "game/multiplayer/PunchMultiplayerMechanic.h"
#include "game/multiplayer/RaceBarController.h"
#include "game/multiplayer/RaceEndObject.h"
#include "game/multiplayer/RaceOverController.h"
#include "game/multiplayer/RemoteRacerLook.h"
#include "game/multiplayer/RoomBrowserReturn.h"
#include "game/multiplayer/RoomListUI.h"
#include "game/multiplayer/RoomUIController.h"
#include "game/multiplayer/ScoreManagerMultiplayer.h"
#include "game/player/ITrackManager.h"
#include "platform/core/Registration.h"
#include "platform/ui/UiEvent.h"

namespace skyvane {

void RegisterMultiplayerModule() {
  static bool registered = false;
  // std::exchange sets the flag and returns its old value: the first call sees false and goes on,
  // later ones see true and leave before anything is registered twice.
  if (std::exchange(registered, true)) return;
  RegisterAvatarsModule();
  // The lambda reads Instance on each call instead of capturing a manager, so a manager that
  // replaces an older one is found, and the result is null while there is none.
  ITrackManager::SetRaceLookup([]() -> ITrackManager* { return PatchManagerMultiplayer::Instance.Get(); });
  sky::ComponentRegistry::Register<GameplayControllerMultiplayer>();
  sky::ComponentRegistry::Register<PatchManagerMultiplayer>();
  sky::ComponentRegistry::Register<RoomListUI>();
  sky::ComponentRegistry::Register<RoomUIController>();
  sky::ComponentRegistry::Register<MultiplayerHandler>();
  sky::ComponentRegistry::Register<RoomBrowserReturn>();
  sky::ComponentRegistry::Register<LevelManager>();
  sky::ComponentRegistry::Register<ObjectsSpawnerMultiplayer>();
  sky::ComponentRegistry::Register<PunchMultiplayerMechanic>();
  sky::ComponentRegistry::Register<Multiplayer::RaceBarController>();
  sky::ComponentRegistry::Register<RaceOverController>();
  sky::ComponentRegistry::Register<RaceEndObject>();
  sky::ComponentRegistry::Register<ScoreManagerMultiplayer>();
  sky::ComponentRegistry::Register<KeepInRaceScene>();
  sky::ComponentRegistry::Register<RemoteRacerLook>();
  sky::Resources::RegisterDataAsset<CurrentRoom>();
  // The macros take class and method names as written, so a method renamed in its class has to be
  // renamed here too.
  SKY_UI_METHOD(RoomUIController, ClosePressed);
  SKY_UI_METHOD(RoomUIController, SwitchScene);
  SKY_UI_METHOD(MultiplayerHandler, BackToMenuPressed);
  SKY_UI_METHOD(GameplayControllerMultiplayer, StartMainMeneScene);
  SKY_UI_METHOD(GameplayControllerMultiplayer, PlayAgain);
  SKY_UI_METHOD(GameplayControllerMultiplayer, PauseGame);
  SKY_UI_METHOD(GameplayControllerMultiplayer, ResumeGame);
}

}  // namespace skyvane
