// The race scene's connection side: creates the player's room (or joins the one picked in the browser),
// waits for the opponent, creates this player's networked avatar and hands over to the race controller;
// handles the opponent leaving or dropping for a moment, this client's own connection trouble, and the way
// back to the menu. Waiting has an end: after `opponentWaitSeconds` the player goes back to the browser.
#pragma once

#include <memory>
#include <string>

#include "game/multiplayer/CurrentRoom.h"
#include "game/multiplayer/RaceProtocol.h"
#include "platform/core/Core.h"
#include "platform/realtime/Realtime.h"
#include "platform/ui/UiEvent.h"

namespace skyvane {

class GameplayControllerMultiplayer;
class LoadingHelper;

class MultiplayerHandler : public sky::Behaviour, public sky::RealtimeCallbacks {
 public:
  static constexpr const char* kMenuScene = race::kMenuScene;
  static constexpr const char* kAddedPlayers = race::kAddedPlayers;
  static constexpr const char* kCreatingRoom = "Creating Room";
  static constexpr const char* kJoiningRoom = "Joining Room";
  static constexpr const char* kWaitingForPlayer = "Waiting for Player";
  static constexpr const char* kConnectionFailure = "CONNECTION FAILURE!";
  static constexpr const char* kGoToMainMenu = "PLEASE GO TO THE MAIN MENU";
  static constexpr const char* kNoOpponent = "Nobody joined your race. Try again or join another room.";
  static constexpr const char* kCreateFailed = "Could not create a race room: ";
  static constexpr const char* kServerGone = "The race server closed the connection.";

  std::string playerResource = "PlayerMultiplayer";
  std::shared_ptr<CurrentRoom> currentRoom;
  sky::UiEvent<> OnJoinedRoomFromHandler;
  // Shown while the other player (or this one) is reconnecting.
  sky::Ref<sky::GameObject> reconnectingNotice;
  float opponentWaitSeconds = 60.0f;
  // How long a message stays up before the way back to the browser.
  float messageSeconds = 3.0f;

  sky::Ref<sky::GameObject> _localPlayer;
  sky::Ref<GameplayControllerMultiplayer> _gameplayController;
  sky::Ref<sky::GameObject> _currentPlayer;

  void JoinOrCreateRoom();
  void SpawnPlayer();
  static void SetReadyPlayers();
  static void StartGame();
  void BackToMenuPressed();
  // Shows `message`, then takes the player back to the room browser with it.
  void ReturnToBrowser(const std::string& message);

  void OnConnectedToMaster() override;
  void OnCreatedRoom() override;
  void OnCreateRoomFailed(int32_t returnCode, const std::string& message) override;
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(int32_t returnCode, const std::string& message) override;
  void OnJoinRandomFailed(int32_t returnCode, const std::string& message) override;
  void OnPlayerLeftRoom(const sky::Player& otherPlayer) override;
  void OnPlayerConnectionLost(const sky::Player& otherPlayer) override;
  void OnPlayerReconnected(const sky::Player& otherPlayer) override;
  void OnReconnecting() override;
  void OnReconnected() override;
  void OnDisconnected(sky::DisconnectCause cause) override;

  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnApplicationFocus(bool hasFocus) override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  enum class Entry { None, Create, Join };

  LoadingHelper* Loading();
  void StartEntry();
  sky::Routine WaitForOpponent();
  // Shows `message`, then loads the menu with the room browser open and the message in it.
  sky::Routine BackToBrowser(std::string message);
  void ShowReconnecting(bool shown);

  Entry entry_ = Entry::None;
  std::optional<sky::RoomInfo> joinTarget_;
  bool leaving_ = false;
};

}  // namespace skyvane
