/*
 * Takes a player from entering the race scene to a spawned avatar, and back to the menu scene when
 * that fails. Start chooses between joining and creating a room, and StartEntry carries the choice
 * out once there is a connection. OnJoinedRoom then polls for an opponent, and SpawnPlayer sets
 * the countdown, the avatar binding and the level order going. Failures mostly end in the
 * BackToBrowser coroutine. leaving_ is shared by the ways out, so that a disconnect the handler
 * caused itself does not start another return.
 */
#include "game/multiplayer/MultiplayerHandler.h"

#include <fmt/format.h>

#include "game/core/AudioType.h"
#include "game/core/GameController.h"
#include "game/core/LoadingHelper.h"
#include "game/core/SoundController.h"
#include "game/multiplayer/GameplayControllerMultiplayer.h"
#include "game/multiplayer/LevelManager.h"
#include "game/multiplayer/RoomNames.h"
#include "platform/realtime/NetworkView.h"

namespace skyvane {

namespace {
void PlayClick() {
  GameController* hub = GameController::Current();
  if (SoundController* sound = hub ? hub->_soundController.Get() : nullptr) sound->PlayAudio(AudioType::clickSFX);
}
}  // namespace

void MultiplayerHandler::OnEnable() { sky::Realtime::AddCallbackTarget(this); }

void MultiplayerHandler::OnDisable() { sky::Realtime::RemoveCallbackTarget(this); }

void MultiplayerHandler::Start() {
  _gameplayController = sky::FindObjectOfType<GameplayControllerMultiplayer>();
  if (!currentRoom) currentRoom = CurrentRoom::Shared();
  ShowReconnecting(false);
  JoinOrCreateRoom();
}

// Null without a gameplay controller or its overlay, which is why each caller tests the result
// before using it.
LoadingHelper* MultiplayerHandler::Loading() {
  GameplayControllerMultiplayer* race = _gameplayController.Get();
  return race ? race->loadingScreen.Get() : nullptr;
}

void MultiplayerHandler::JoinOrCreateRoom() {
  if (currentRoom && currentRoom->roomInfo) {
    if (LoadingHelper* l = Loading()) l->SetLoading(true, kJoiningRoom);
    entry_ = Entry::Join;
    joinTarget_ = currentRoom->roomInfo;
    // The request is used up here; otherwise the next entry through the same currentRoom would try
    // to join this room again instead of creating one.
    currentRoom->roomInfo.reset();
  } else {
    if (LoadingHelper* l = Loading()) l->SetLoading(true, kCreatingRoom);
    entry_ = Entry::Create;
  }
  // The browser's connection normally carries over; a race scene reached without one connects first.
  if (sky::Realtime::IsConnected() && !sky::Realtime::OfflineMode()) {
    // With a live connection the entry starts at once; otherwise entry_ and joinTarget_ hold it
    // until OnConnectedToMaster.
    StartEntry();
  } else {
    sky::Realtime::SetNickName(PlayerName());
    sky::Realtime::ConnectUsingSettings();
  }
}

void MultiplayerHandler::StartEntry() {
  // Clearing entry_ as it is read makes each choice run once: a later OnConnectedToMaster, with
  // nothing pending, finds None and neither creates nor joins a room.
  const Entry entry = std::exchange(entry_, Entry::None);
  if (entry == Entry::Create) {
    sky::RoomOptions options;
    options.MaxPlayers = 2;
    options.IsVisible = true;
    options.EmptyRoomTtl = 0;
    sky::Realtime::CreateRoom(RoomNameFor(PlayerName()), options);
  } else if (entry == Entry::Join && joinTarget_) {
    sky::Realtime::JoinRoom(*joinTarget_);
    joinTarget_.reset();
  }
}

void MultiplayerHandler::OnConnectedToMaster() {
  sky::Log::Info("I am connected to Master");
  StartEntry();
}

void MultiplayerHandler::OnCreatedRoom() { sky::Log::Info("I have created a room"); }

void MultiplayerHandler::OnCreateRoomFailed(int32_t, const std::string& message) {
  sky::Log::Info("Room Creation Failed with error: " + message);
  // "Creating Room" would otherwise stay up for ever.
  StartCoroutine("BackToBrowser", BackToBrowser(kCreateFailed + message));
}

void MultiplayerHandler::OnJoinedRoom() {
  if (LoadingHelper* l = Loading()) l->SetLoading(true, kWaitingForPlayer);
  StartCoroutine("WaitForOpponent", WaitForOpponent());
}

// Unlike a failed creation, this starts no automatic return: the failure text stays on the loading
// overlay.
void MultiplayerHandler::OnJoinRoomFailed(int32_t, const std::string&) {
  if (LoadingHelper* l = Loading()) {
    l->SetStatusText(true, kConnectionFailure);
    l->SetLoading(true, kGoToMainMenu);
  }
}

void MultiplayerHandler::OnJoinRandomFailed(int32_t, const std::string&) { sky::Log::Info("Join Random Room Failed"); }

void MultiplayerHandler::OnPlayerLeftRoom(const sky::Player&) {
  sky::Log::Info("Player left please go to main menu");
  ShowReconnecting(false);
  // The wait has to stop here, or its time limit could later pull the player off the end screen.
  StopCoroutine("WaitForOpponent");
  if (GameplayControllerMultiplayer* race = _gameplayController.Get()) race->OnPlayerLeft();
  if (sky::GameObject* mine = _currentPlayer.Get()) mine->SetActive(false);
  // Must be set before Disconnect, so that OnDisconnected takes the drop as intended and leaves
  // the end screen up.
  leaving_ = true;
  sky::Realtime::Disconnect();
}

// A lost connection only shows the notice, as the player may still return; OnPlayerLeftRoom is
// what ends the race.
void MultiplayerHandler::OnPlayerConnectionLost(const sky::Player&) { ShowReconnecting(true); }
void MultiplayerHandler::OnPlayerReconnected(const sky::Player&) { ShowReconnecting(false); }
void MultiplayerHandler::OnReconnecting() { ShowReconnecting(true); }
void MultiplayerHandler::OnReconnected() { ShowReconnecting(false); }

void MultiplayerHandler::OnDisconnected(sky::DisconnectCause cause) {
  if (leaving_ || cause == sky::DisconnectCause::DisconnectByClientLogic) return;
  // The server went away (or this client could not get back in time): say so, then the way back.
  ShowReconnecting(false);
  StopCoroutine("WaitForOpponent");
  StartCoroutine("BackToBrowser",
                 BackToBrowser(cause == sky::DisconnectCause::ConnectionLost
                                   ? std::string("The connection to the race server was lost.")
                                   : std::string(kServerGone)));
}

void MultiplayerHandler::ShowReconnecting(bool shown) {
  if (sky::GameObject* notice = reconnectingNotice.Get()) notice->SetActive(shown);
}

// Checks once a second, counting its own waits. With opponentWaitSeconds at 2.5 the checks fall at
// 0, 1, 2 and 3 seconds, and the last gives up. The player count is tested before the limit, so an
// opponent who arrives during the final wait still gets a race.
sky::Routine MultiplayerHandler::WaitForOpponent() {
  double waited = 0;
  for (;;) {
    sky::RealtimeRoom* room = sky::Realtime::CurrentRoom();
    if (room && room->PlayerCount == 2) {
      SpawnPlayer();
      OnJoinedRoomFromHandler.Invoke();
      co_return;
    }
    if (waited >= opponentWaitSeconds) {
      sky::Log::Info(fmt::format("No opponent joined within {:.0f} s", waited));
      StartCoroutine("BackToBrowser", BackToBrowser(kNoOpponent));
      co_return;
    }
    co_await sky::WaitForSecondsRealtime(1.0f);
    waited += 1.0;
  }
}

// The message is taken by value because the coroutine outlives its caller: a reference to a string
// built in the call would dangle after the wait.
sky::Routine MultiplayerHandler::BackToBrowser(std::string message) {
  if (LoadingHelper* l = Loading()) l->SetStatusText(true, message);
  // Set before the wait, so a disconnect or a ReturnToBrowser call while the message is showing
  // does not start a second return.
  leaving_ = true;
  co_await sky::WaitForSecondsRealtime(messageSeconds);
  sky::Realtime::LeaveRoom();
  if (!currentRoom) currentRoom = CurrentRoom::Shared();
  // The message is left in currentRoom before the scene change, for the menu side to pick up.
  if (currentRoom) currentRoom->returnMessage = message;
  sky::SceneManager::LoadScene(kMenuScene);
}

void MultiplayerHandler::SpawnPlayer() {
  // The master client starts at x -0.25 and the other player at 0.25, so the two avatars stand
  // half a unit apart instead of inside each other.
  const float x = sky::Realtime::IsMasterClient() ? -0.25f : 0.25f;
  sky::GameObject* created =
      sky::Realtime::Instantiate(playerResource, sky::Vector3(x, 0.0f, 10.0f), sky::Quaternion::identity(), 0);
  _currentPlayer = created;
  SetReadyPlayers();
  if (!created) return;
  sky::NetworkView* view = created->GetComponent<sky::NetworkView>();
  if (view && view->IsMine()) {
    GameplayControllerMultiplayer* race = _gameplayController.Get();
    _localPlayer = created;
    if (race) {
      race->StartTimer();
      race->player = created;
      // Runs as a coroutine because the opponent's avatar may not exist on this device yet.
      race->StartCoroutine("AddPlayers", race->AddPlayers());
    }
    // Both clients ask; only the master client draws and sends the order.
    if (LevelManager* levels = sky::FindObjectOfType<LevelManager>()) levels->SpawnRandomLevel();
  }
}

void MultiplayerHandler::ReturnToBrowser(const std::string& message) {
  if (leaving_) return;
  // Stops the poll first, since it could otherwise spawn an avatar or reach its own time limit
  // while the message is up.
  StopCoroutine("WaitForOpponent");
  StartCoroutine("BackToBrowser", BackToBrowser(message));
}

void MultiplayerHandler::SetReadyPlayers() {
  // The server keeps the count, so two players ready at the same moment both count.
  if (sky::RealtimeRoom* room = sky::Realtime::CurrentRoom()) room->CountPlayerProperty(kAddedPlayers);
}

void MultiplayerHandler::StartGame() {
  if (GameController* hub = GameController::Current()) hub->isGameStarted = true;
}

void MultiplayerHandler::BackToMenuPressed() {
  PlayClick();
  // Set ahead of Disconnect, so that OnDisconnected does not report a lost server on a exit the
  // player chose.
  leaving_ = true;
  sky::Realtime::LeaveRoom();
  sky::Realtime::Disconnect();
  sky::SceneManager::LoadScene(kMenuScene);
}

void MultiplayerHandler::OnApplicationFocus(bool) { sky::Log::Info("Application focus multiplayer"); }

void MultiplayerHandler::Fields(sky::FieldVisitor& v) {
  v("playerResource", playerResource);
  v("currentRoom", currentRoom);
  v("OnJoinedRoomFromHandler", OnJoinedRoomFromHandler);
  v("reconnectingNotice", reconnectingNotice);
  v("opponentWaitSeconds", opponentWaitSeconds);
  v("messageSeconds", messageSeconds);
}

}  // namespace skyvane
