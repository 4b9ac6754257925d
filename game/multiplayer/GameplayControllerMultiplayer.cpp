/*
 * Runs a two-player race on one device, from the countdown to the end screen. The master client
 * writes a start time into the room, both sides count from it, and FixedUpdate then compares the
 * two avatars that AddPlayers has found. A finish goes through the server to both devices and
 * comes back to OnGameEndedCall, where the first accepted one decides the race through GameEnded.
 * raceEnded_ and endScreenShown_ keep the end and its screen from happening twice, and
 * finishPending_ holds a finish back until the connection is up. A room property names the device
 * that draws, and the duty passes to a racer far enough ahead.
 */
#include "game/multiplayer/GameplayControllerMultiplayer.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/core/LoadingHelper.h"
#include "game/multiplayer/CurrentRoom.h"
#include "game/multiplayer/MultiplayerHandler.h"
#include "game/multiplayer/ObjectsSpawnerMultiplayer.h"
#include "game/multiplayer/PatchManagerMultiplayer.h"
#include "game/multiplayer/RaceBarController.h"
#include "game/multiplayer/RaceOverController.h"
#include "game/multiplayer/RaceProtocol.h"
#include "game/multiplayer/RaceResult.h"
#include "game/multiplayer/ScoreManagerMultiplayer.h"
#include "game/player/PlayerInteractions.h"
#include "game/player/PlayerMovement.h"
#include "game/run/GameOverAvatar.h"
#include "game/run/HudBars.h"
#include "game/track/PatchDetector.h"
#include "platform/physics/Rigidbody.h"
#include "platform/realtime/Realtime.h"
#include "platform/realtime/RealtimeClient.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

namespace skyvane {

namespace {
// Limits the log lines about ignored finishes: the first three are logged, the fourth and later
// ones are dropped silently, so repeated calls cannot fill the log.
constexpr int kDroppedEndsLogged = 3;
// A hand-over the server has not confirmed by then is taken as refused, and may be tried again.
constexpr double kHandOverWaitSeconds = 2.0;

// 0 means there is no client. AvatarOf takes an actor of 0 as this device, which fits play without
// a server.
int32_t LocalActor() {
  const sky::RealtimeClient* client = sky::Realtime::Client();
  return client ? client->LocalActor() : 0;
}

// Online and in a room whose connection is up (not while it is being restored).
bool InConnectedRoom() {
  const sky::RealtimeClient* client = sky::Realtime::Client();
  return client && client->state() == sky::ClientState::InRoom;
}

// Asks what kind of room this is, not whether its connection is up: while a connection is being
// restored this can hold although InConnectedRoom does not.
bool OnlineRoom() {
  const sky::RealtimeRoom* room = sky::Realtime::CurrentRoom();
  return room && room->IsOnline;
}

// A property as a number: any numeric kind, or a text that is one whole number.
bool ReadNumber(const sky::RpcValue& value, double& out) {
  if (const auto* s = std::get_if<std::string>(&value)) {
    char* end = nullptr;
    out = std::strtod(s->c_str(), &end);
    // The text has to be used up to its end: "12.5" is accepted, while "12abc" and a text without
    // digits are not. strtod also reads "inf" and "nan", which the last test turns away.
    return end != s->c_str() && *end == '\0' && std::isfinite(out);
  }
  // bool counts as an arithmetic type in C++, so without this line true would be read as the
  // number 1.
  if (std::holds_alternative<bool>(value)) return false;
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_arithmetic_v<T>) out = static_cast<double>(v);
      },
      value);
  return std::isfinite(out);
}

// 0 means no avatar or no network view; KeepSpawnerDuty takes it as nobody to hand over to.
int32_t OwnerOf(const sky::GameObject* avatar) {
  const sky::NetworkView* view = avatar ? avatar->GetComponent<sky::NetworkView>() : nullptr;
  return view ? view->OwnerActorNr : 0;
}
}  // namespace

void GameplayControllerMultiplayer::Awake() {
  if (GameController* hub = GameController::Current()) {
    // Both flags are cleared before the race, so that the end of an earlier run does not count for
    // this one.
    hub->isGameStarted = false;
    hub->isGameOver = false;
  }
}

void GameplayControllerMultiplayer::OnEnable() {
  EventManager::OnGameStarted.Add(this, &GameplayControllerMultiplayer::GamePlayStarted);
  if (RaceOverController* over = raceOverController.Get())
    over->onSequenceEnded.Add(this, &GameplayControllerMultiplayer::GameOverUI);
}

void GameplayControllerMultiplayer::OnDisable() {
  EventManager::OnGameStarted.Remove(this, &GameplayControllerMultiplayer::GamePlayStarted);
  if (RaceOverController* over = raceOverController.Get())
    over->onSequenceEnded.Remove(this, &GameplayControllerMultiplayer::GameOverUI);
}

void GameplayControllerMultiplayer::Start() {
  // PauseGame may have left the scale at 0, and the scaled waits before the countdown would then
  // never end.
  sky::Time::set_timeScale(1.0f);
  view_ = GetComponent<sky::NetworkView>();
  // A reference that is already set is kept; the search through the scene is only the fallback.
  if (!_scoreManager) _scoreManager = sky::FindObjectOfType<ScoreManagerMultiplayer>();
  if (!_spawnMultiplayer) _spawnMultiplayer = sky::FindObjectOfType<ObjectsSpawnerMultiplayer>();
  // -1 stands for no position yet; FixedUpdate writes 1 or 2 once both avatars are known.
  myPosition = -1;
  GetCharacterImage();
  if (sky::GameObject* stick = joystick.Get()) stick->SetActive(true);
}

MultiplayerHandler* GameplayControllerMultiplayer::Handler() const { return sky::FindObjectOfType<MultiplayerHandler>(); }

// ---- the start ----

void GameplayControllerMultiplayer::StartTimer() {
  // Only the master picks the start time. The other device reads it from the room, so both count
  // from the same value.
  if (!sky::Realtime::IsMasterClient()) {
    StartCoroutine("WaitForStartTime", WaitForStartTime());
    return;
  }
  CustomValue.clear();
  // Taken before the one-second pause, so the pause is already part of the countdown: with a timer
  // of 5 the first number shown is about 4.
  startTime = sky::Realtime::Time();
  StartCoroutine("StartCountdown", StartCountdownAfterASecond());
  CustomValue[race::kStartTime] = startTime;
  CustomValue[race::kHasRaceEnded] = false;
  // The master draws first: at the start nobody leads.
  if (OnlineRoom()) CustomValue[race::kSpawner] = LocalActor();
  if (sky::RealtimeRoom* room = sky::Realtime::CurrentRoom()) room->SetCustomProperties(CustomValue);
}

sky::Routine GameplayControllerMultiplayer::StartCountdownAfterASecond() {
  co_await sky::WaitForSeconds(1.0f);
  startTimer = true;
}

// Looks at the room once a second and ends in one of two ways: a start time that can be read
// begins the countdown, or the time limit sends the player back to the browser. A value that is
// not a number is logged, and the polling goes on until the limit.
sky::Routine GameplayControllerMultiplayer::WaitForStartTime() {
  for (float waited = 0.0f;;) {
    co_await sky::WaitForSeconds(1.0f);
    waited += 1.0f;
    sky::RealtimeRoom* room = sky::Realtime::CurrentRoom();
    const sky::RpcValue* value = room ? room->GetProperty(race::kStartTime) : nullptr;
    double read = 0;
    if (value && ReadNumber(*value, read)) {
      // Reading the value late costs nothing, since Update measures from startTime and not from
      // this moment: a device that reads it two seconds late joins the countdown two seconds in.
      startTime = read;
      startTimer = true;
      co_return;
    }
    if (value) sky::Log::Warning(fmt::format("Room property {} is not a number", race::kStartTime));
    // The other player never set the start (gone, or its game broke): waiting on would never end.
    if (waited >= startTimeWaitSeconds) {
      sky::Log::Warning(fmt::format("No {} within {:.0f} s; back to the room browser", race::kStartTime, waited));
      if (MultiplayerHandler* handler = Handler()) handler->ReturnToBrowser(kStartTimeMissing);
      co_return;
    }
  }
}

void GameplayControllerMultiplayer::Update() {
  // Stands above the startTimer test because startTimer is false during the race, which is when a
  // finish can be waiting.
  if (finishPending_ && InConnectedRoom()) SendFinish();
  if (!startTimer) return;
  timerIncrementValue = sky::Realtime::Time() - startTime;
  // The panel waits, hidden, until there is a countdown to show.
  if (!countdownShown_) {
    countdownShown_ = true;
    if (sky::Text* digits = gameTimer.Get())
      if (sky::Transform* panel = digits->transform()->parent()) panel->gameObject()->SetActive(true);
  }
  // The remaining time is rounded to the nearest whole number: with a timer of 5 and 1.6 seconds
  // gone, 3.4 are left and the panel shows 3. In the last half second it shows 0.
  if (timer > timerIncrementValue) {
    if (sky::Text* digits = gameTimer.Get()) digits->set_text(fmt::format("{}", std::lround(timer - timerIncrementValue)));
    return;
  }
  raceStartedAt_ = sky::Realtime::Time();
  MultiplayerHandler::StartGame();
  if (sky::Text* digits = gameTimer.Get()) {
    if (sky::Transform* panel = digits->transform()->parent()) panel->gameObject()->SetActive(false);
  }
  // Ends the countdown; without it the next frame would come through here and start the game
  // again.
  startTimer = false;
}

void GameplayControllerMultiplayer::GamePlayStarted() {
  if (GameController* hub = GameController::Current()) hub->isGameStarted = true;
}

// ---- the two avatars ----

sky::Routine GameplayControllerMultiplayer::AddPlayers() {
  sky::RealtimeRoom* room = sky::Realtime::CurrentRoom();
  const sky::RpcValue* added = room ? room->GetProperty(race::kAddedPlayers) : nullptr;
  const bool bothAdded = added && sky::RpcValueToString(*added) == "2";
  // bothAdded was read once before the loop, so what is awaited here is only the connection. If
  // the room did not yet name two players, this wait is skipped and the search below does the
  // waiting.
  while (!sky::Realtime::IsConnected() && bothAdded) {
    co_await sky::WaitForSeconds(0.2f);
    sky::RealtimeRoom* now = sky::Realtime::CurrentRoom();
    sky::Log::Info(fmt::format("{} | {}", sky::Realtime::IsConnected(), now ? now->PlayerCount : 0));
  }
  std::vector<PlayerInteractions*> found;
  // Goes on until exactly two avatars are in the scene, looking every half second; one avatar, or
  // three, keeps it polling.
  while (found.size() != 2) {
    co_await sky::WaitForSeconds(0.5f);
    found = sky::FindObjectsOfType<PlayerInteractions>();
  }
  sky::Log::Info(fmt::format("playerInteractionsArray :{}", found.size()));
  for (PlayerInteractions* interactions : found) {
    const sky::NetworkView* view = interactions->GetComponent<sky::NetworkView>();
    // Ownership tells the two apart: the avatar this device owns becomes me, the other one the
    // opponent. One without a network view also counts as the opponent.
    if (view && view->IsMine()) {
      me = interactions->gameObject();
      if (ObjectsSpawnerMultiplayer* spawner = _spawnMultiplayer.Get())
        spawner->SetPlayerMovement(me->GetComponent<PlayerMovement>(), me.Get());
      playerInteraction1 = interactions;
    } else {
      opponent = interactions->gameObject();
      playerInteraction2 = interactions;
    }
  }
  // The bar follows both avatars, so it is set up and shown only after the search has ended.
  if (Multiplayer::RaceBarController* bar = raceBarController.Get()) {
    bar->SetFollowers(me.Get(), opponent.Get());
    bar->SetPositionBar(true);
  }
}

sky::GameObject* GameplayControllerMultiplayer::AvatarOf(int32_t actor) const {
  if (actor == 0 || actor == LocalActor()) return me.Get();
  sky::GameObject* other = opponent.Get();
  // The opponent is returned only if its view belongs to the actor asked for; an unknown actor
  // gives null, which FinishPlausible turns into a refusal.
  return other && OwnerOf(other) == actor ? other : nullptr;
}

void GameplayControllerMultiplayer::FixedUpdate() {
  // GameEnded writes the final position, and a later comparison of the avatars must not overwrite
  // it.
  if (raceEnded_) return;
  const sky::GameObject* mine = me.Get();
  const sky::GameObject* other = opponent.Get();
  if (!mine || !other) return;
  // A tie counts as second place.
  UpdateRacePosition(mine->transform()->position().z > other->transform()->position().z ? 1 : 2);
  // Relies on the null check above: KeepSpawnerDuty uses both avatars without testing them again.
  KeepSpawnerDuty();
}

void GameplayControllerMultiplayer::UpdateRacePosition(int32_t position) {
  if (sky::Text* text = racePositionText.Get()) text->set_text(fmt::format("{}", position));
  myPosition = position;
}

// The room's property decides, not a local flag, so both devices read the duty from one place.
// Without a room or the property this device does not hold it.
bool GameplayControllerMultiplayer::HoldsSpawnerDuty() const {
  const sky::RealtimeRoom* room = sky::Realtime::CurrentRoom();
  const sky::RpcValue* holder = room ? room->GetProperty(race::kSpawner) : nullptr;
  double actor = 0;
  return holder && ReadNumber(*holder, actor) && static_cast<int32_t>(actor) == LocalActor();
}

bool GameplayControllerMultiplayer::IsSpawner() const {
  // Outside an online room there is nobody to share the duty with, so this device draws.
  if (!OnlineRoom()) return true;
  // Handed on, and only waiting for the room to say so: the other device may already be drawing.
  return HoldsSpawnerDuty() && !handedOver_;
}

void GameplayControllerMultiplayer::KeepSpawnerDuty() {
  // While the connection is being restored the duty is left alone, because a change could not
  // reach the room.
  if (!OnlineRoom() || !InConnectedRoom()) return;
  const double now = sky::Time::unscaledTimeAsDouble();
  // The hand-over has landed (the room names the other racer), or the server did not take it: either way
  // the room's word holds from now on.
  if (handedOver_ && (!HoldsSpawnerDuty() || now - handOverSentAt_ > kHandOverWaitSeconds)) handedOver_ = false;
  if (!IsSpawner()) return;
  const sky::GameObject* mine = me.Get();
  const sky::GameObject* other = opponent.Get();
  // The opponent has to be ahead by more than the lead: with a lead of 10 and this avatar at z
  // 100, the duty moves once the other is past 110. The gap keeps it from swinging to and fro
  // between racers who run side by side.
  if (other->transform()->position().z <= mine->transform()->position().z + spawnerHandOverLead) return;
  const int32_t next = OwnerOf(other);
  if (next == 0) return;
  sky::RoomProperties set{{race::kSpawner, next}};
  // The change is tied to the room still naming this device, so a duty that has moved on in the
  // meantime is not overwritten.
  sky::RoomProperties expected{{race::kSpawner, LocalActor()}};
  sky::Realtime::CurrentRoom()->SetCustomProperties(set, expected);
  // From here IsSpawner is false, before the room has answered. If the request went out at 100.0
  // and the room still names this device just after 102.0, the flag is dropped and this device
  // draws again.
  handedOver_ = true;
  handOverSentAt_ = now;
}

// ---- the end ----

void GameplayControllerMultiplayer::HitGameEndRPC() {
  if (raceEnded_) return;
  if (!OnlineRoom()) {
    // Nobody else to hear of it: this device's finish is the race's.
    GameEnded(true);
    return;
  }
  SendFinish();
}

void GameplayControllerMultiplayer::SendFinish() {
  // Cleared first and set again only if the connection is down, so a finish that waits is sent
  // once when Update comes back to it.
  finishPending_ = false;
  if (raceEnded_) return;
  // While the connection is being restored the call would be lost; it goes once the room is back.
  if (!InConnectedRoom()) {
    finishPending_ = true;
    return;
  }
  sky::NetworkView* view = view_ ? view_.Get() : GetComponent<sky::NetworkView>();
  if (!view) {
    sky::Log::Warning("The race controller has no network view: the other player is not told the race is over");
    GameEnded(true);
    return;
  }
  // Through the server to both devices, this one too: the order it hands them out in decides the race.
  view->RPC(race::kGameEnded, sky::RpcTarget::AllViaServer, {false});
}

// Checks another device's finish against what this one sees: the sender must own the opponent's
// avatar, and that avatar must be near the finish. On a refusal, why gets the reason for the log.
bool GameplayControllerMultiplayer::FinishPlausible(int32_t sender, std::string& why) const {
  const sky::GameObject* avatar = AvatarOf(sender);
  // AvatarOf returns this device's own avatar for its own number and for 0, so that case is
  // excluded here as well.
  if (!avatar || avatar == me.Get()) {
    why = "not a racer here";
    return false;
  }
  const PatchManagerMultiplayer* track = PatchManagerMultiplayer::Instance.Get();
  const float finish = track ? track->raceLength : 0.0f;
  const float z = avatar->transform()->position().z;
  // With a race length of 1000 and a tolerance of 30, an avatar at z 965 is refused and one at 975
  // accepted. Without a track, or with a length of 0, the distance is not checked.
  if (finish > 0.0f && z < finish - finishTolerance) {
    why = fmt::format("its avatar is at z {:.1f}, short of the finish at {:.1f}", z, finish);
    return false;
  }
  return true;
}

void GameplayControllerMultiplayer::OnGameEndedCall(const sky::RpcInfo& info, bool hasWon) {
  if (raceEnded_) return;  // late news: the race is decided
  // The flag in the call counts only here. Between devices the sender decides, so the false that
  // SendFinish passes along does not mean a loss.
  if (info.Sender == 0) {
    // No room server between the devices (offline): the call says it.
    GameEnded(hasWon);
    return;
  }
  if (info.Sender == LocalActor()) {
    // This device's own finish, come back from the server before anyone else's: the race is ours.
    GameEnded(true);
    return;
  }
  std::string why;
  if (!FinishPlausible(info.Sender, why)) {
    if (droppedEndsLogged_++ < kDroppedEndsLogged)
      sky::Log::Warning(fmt::format("Ignored \"{}\" from player {}: {}", race::kGameEnded, info.Sender, why));
    return;
  }
  GameEnded(false);
}

void GameplayControllerMultiplayer::GameEnded(bool hasWon) {
  // The race ends once: a "GameEnded" that crosses this device's own finish is late news.
  if (raceEnded_) return;
  // Set before the event goes out, so a listener that calls back into this class finds the race
  // already decided.
  raceEnded_ = true;
  won_ = hasWon;
  finishPending_ = false;
  // The end screen tells the result, whatever the positions looked like here at the last step.
  UpdateRacePosition(hasWon ? 1 : 2);
  EventManager::InvokeRaceEnded();
  if (GameController* hub = GameController::Current()) hub->isGameOver = true;
  // Stops the local avatar: its movement and interactions are switched off, and a kinematic body
  // is no longer moved by forces. The patch detector is switched off after its patches, since it
  // is the one that sets them.
  if (sky::GameObject* local = player.Get()) {
    if (auto* movement = local->GetComponent<PlayerMovement>()) movement->set_enabled(false);
    if (auto* body = local->GetComponent<sky::Rigidbody>()) body->set_isKinematic(true);
    if (auto* interactions = local->GetComponent<PlayerInteractions>()) interactions->set_enabled(false);
    if (auto* detector = local->GetComponent<PatchDetector>()) {
      detector->SetAllPatches(false);
      detector->set_enabled(false);
    }
  }
  if (ObjectsSpawnerMultiplayer* spawner = _spawnMultiplayer.Get()) spawner->TurnObject(false);
  if (Multiplayer::RaceBarController* bar = raceBarController.Get()) bar->SetPositionBar(false);
  sky::Log::Info(hasWon ? "Race won" : "Race lost");
  // With a sequence the end screen comes later, through onSequenceEnded, which OnEnable ties to
  // GameOverUI; without one it is shown at once.
  if (RaceOverController* over = raceOverController.Get()) {
    over->StartSequence(player.Get(), hasWon);
  } else {
    GameOverUI(hasWon);
  }
}

void GameplayControllerMultiplayer::GameOverUI(bool hasWon) { ShowGameOverUI(hasWon); }

void GameplayControllerMultiplayer::ShowGameOverUI(bool hasWon) {
  // OnPlayerLeft sets the same flag, so a result that comes after its screen neither fills it in
  // nor reports anything.
  if (endScreenShown_) return;
  endScreenShown_ = true;
  if (sky::GameObject* notice = DisconnectObj.Get()) notice->SetActive(false);
  if (sky::Text* t = OverTitle.Get()) t->set_text(hasWon ? Won_TitleStr : Fail_TitleStr);
  if (sky::Text* t = OverInfoTitle.Get()) t->set_text(hasWon ? Won_TitleInfoStr : Fail_TitleInfoStr);
  for (sky::GameObject* shownOnWin : {TitleLight_Won.Get(), TotalTimeTakenObj.Get(), PositionObj.Get()})
    if (shownOnWin) shownOnWin->SetActive(hasWon);
  for (sky::GameObject* shownOnLoss : {TitleLight_Fail.Get(), Description_fail.Get()})
    if (shownOnLoss) shownOnLoss->SetActive(!hasWon);
  if (sky::Text* t = distaceCoveredText.Get()) t->set_text(UpdateMultiplayerGameOverStats());
  if (sky::Text* t = scoreText.Get()) {
    // The label's text is turned back into a number to find the ending: "2" becomes "2nd". Without
    // a label myPosition serves, which GameEnded has set to the same place.
    const std::string position = racePositionText ? racePositionText->text() : fmt::format("{}", myPosition);
    t->set_text(position + GetRankString(std::atoi(position.c_str())));
  }
  RequestEndScreenAvatar();
  // Switched on after the texts are filled, so the screen does not appear with its old contents.
  if (sky::GameObject* screen = gameoverScreen.Get()) screen->SetActive(true);
  ReportResult(hasWon);
}

void GameplayControllerMultiplayer::ReportResult(bool hasWon) {
  resultReported_ = true;
  race::ReportResult(hasWon);
}

void GameplayControllerMultiplayer::OnPlayerLeft() {
  // After the finish the result stands; the other player going home changes nothing of it.
  if (raceEnded_ || endScreenShown_) {
    sky::Log::Info("The opponent left after the race was decided");
    return;
  }
  // Puts the end screen up without a result: no title is set and ReportResult is not called,
  // because neither player has finished.
  endScreenShown_ = true;
  if (GameController* hub = GameController::Current()) hub->isGameOver = true;
  if (sky::Camera* cam = characterCamera.Get()) cam->set_enabled(true);
  if (sky::GameObject* overlay = overlayCanvas.Get()) overlay->SetActive(false);
  if (sky::GameObject* screen = gameoverScreen.Get()) screen->SetActive(true);
  if (ObjectsSpawnerMultiplayer* spawner = _spawnMultiplayer.Get()) spawner->TurnObject(false);
  RequestEndScreenAvatar();
}

void GameplayControllerMultiplayer::ShowGameoverScreen() {
  if (sky::GameObject* screen = gameoverScreen.Get()) screen->SetActive(true);
}

PlayerInteractions* GameplayControllerMultiplayer::OpponentOf(const PlayerInteractions* mine) const {
  // An argument that is neither of the two gets playerInteraction2. Until AddPlayers has found
  // both avatars the answer can be null.
  return playerInteraction2.Get() == mine ? playerInteraction1.Get() : playerInteraction2.Get();
}

std::string GameplayControllerMultiplayer::GetRankString(int32_t num) {
  // A tens digit of 1 takes "th" whatever follows: 11, 12 and 113 end here, while 21 has a 2 there
  // and goes on to "st".
  if ((num / 10) % 10 == 1) return "th";
  switch (num % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

std::string GameplayControllerMultiplayer::UpdateMultiplayerGameOverStats() const {
  const sky::GameObject* local = player.Get();
  const PlayerMovement* movement = local ? local->GetComponent<PlayerMovement>() : nullptr;
  // Without a player or its movement component the screen shows a zero time.
  return movement ? movement->GetTotalTime() : "00:00:00";
}

// ---- the end screen's avatar ----

void GameplayControllerMultiplayer::GetCharacterImage() {
  // The selected avatar's picture comes with avatar selection; until then the scene's picture stands.
  if (sky::RawImage* image = characterImageGameOver.Get()) image->gameObject()->SetActive(true);
}

void GameplayControllerMultiplayer::RequestEndScreenAvatar() {
  // Stops a new request only once an avatar stands on the screen; while one is still being
  // fetched, a second request can go out.
  if (gameOverScreenCharacter) return;
  gameover::FetchSelectedAvatar(sky::Ref<sky::Behaviour>(this), [this](const sky::ModelAsset& model) { OnGetAsset(model); });
}

void GameplayControllerMultiplayer::OnGetAsset(const sky::ModelAsset& model) {
  sky::Transform* parent = characterParent.Get();
  if (parent) parent->gameObject()->SetActive(true);
  if (sky::Camera* cam = characterCamera.Get()) cam->set_enabled(true);
  if (sky::GameObject* overlay = overlayCanvas.Get()) overlay->SetActive(false);
  // Tested again on arrival because two requests may both be answered; only the first model is
  // placed.
  if (!gameOverScreenCharacter && parent) gameOverScreenCharacter = gameover::PlaceAvatar(model, parent);
}

// ---- buttons ----

void GameplayControllerMultiplayer::StartMainMeneScene() {
  sky::Realtime::LeaveRoom();
  sky::Realtime::Disconnect();
  sky::SceneManager::LoadScene(race::kMenuScene);
}

void GameplayControllerMultiplayer::PlayAgain() {
  // The race's scene would start a room of its own; the player picks the next race in the browser instead.
  sky::Realtime::LeaveRoom();
  sky::Realtime::Disconnect();
  // Any value here, even one without text, has the menu open the room browser. StartMainMeneScene
  // leaves the field untouched, which is the only difference between the two buttons.
  if (std::shared_ptr<CurrentRoom> current = CurrentRoom::Shared()) current->returnMessage = std::string();
  sky::SceneManager::LoadScene(race::kMenuScene);
}

void GameplayControllerMultiplayer::PauseGame() { sky::Time::set_timeScale(0.0f); }
void GameplayControllerMultiplayer::ResumeGame() { sky::Time::set_timeScale(1.0f); }

// ---- power-up and health bars ----

sky::GameObject* GameplayControllerMultiplayer::BarPanel(PowerupType type) const {
  // Power-ups without a bar of their own give null, here and in Bar.
  switch (type) {
    case PowerupType::SpeedIncrease: return SpeedPowerUpBarObject.Get();
    case PowerupType::Shield: return ShieldPowerUpBarObject.Get();
    case PowerupType::Magnet: return MagnetPowerUpBarObject.Get();
    default: return nullptr;
  }
}

sky::Image* GameplayControllerMultiplayer::Bar(PowerupType type) const {
  switch (type) {
    case PowerupType::SpeedIncrease: return SpeedPowerUpBar.Get();
    case PowerupType::Shield: return ShieldPowerUpBar.Get();
    case PowerupType::Magnet: return MagnetPowerUpBar.Get();
    default: return nullptr;
  }
}

void GameplayControllerMultiplayer::UpdatePowerupBar(float powerupDuration, PowerupType ThePowerUpType) {
  // One of the two is enough to go on, so the call below can be given null for the other.
  if (!BarPanel(ThePowerUpType) && !Bar(ThePowerUpType)) return;
  hud::StartDrainingBar(Bar(ThePowerUpType), BarPanel(ThePowerUpType), powerupDuration);
}

void GameplayControllerMultiplayer::UpdateHealthBar(float value, float maxValue) {
  // The fill is a share of the maximum: 30 of 120 gives 0.25. A maximum of 0 gives an empty bar
  // instead of a division by zero.
  hud::TweenFill(healthBar.Get(), maxValue != 0.0f ? value / maxValue : 0.0f, 0.5f);
}

void GameplayControllerMultiplayer::RemovePowerUpBar(PowerupType ThePowerUpType) {
  const auto value = static_cast<int32_t>(ThePowerUpType);
  // Values from 0 to 7 pass, also those without a bar, for which StopBar gets two nulls; -1 or 8
  // is logged and goes no further.
  if (value < 0 || value > 7) {
    sky::Log::Error(fmt::format("ThePowerUpType: {} is out of range", value));
    return;
  }
  hud::StopBar(Bar(ThePowerUpType), BarPanel(ThePowerUpType));
}

bool GameplayControllerMultiplayer::OnRpc(std::string_view method, const sky::RpcArgs& args) {
  // False tells the caller that the method is not one of this component's.
  if (method != race::kGameEnded) return false;
  // The sender is taken from the call being handled, because OnGameEndedCall decides the race by
  // it.
  OnGameEndedCall(sky::NetworkView::CurrentCallInfo(), sky::RpcArgBool(args, 0, false));
  return true;
}

void GameplayControllerMultiplayer::Fields(sky::FieldVisitor& v) {
  v("joystick", joystick);
  v("gameoverScreen", gameoverScreen);
  v("OverTitle", OverTitle);
  v("OverInfoTitle", OverInfoTitle);
  v("Won_TitleStr", Won_TitleStr);
  v("Won_TitleInfoStr", Won_TitleInfoStr);
  v("Fail_TitleStr", Fail_TitleStr);
  v("Fail_TitleInfoStr", Fail_TitleInfoStr);
  v("TitleLight_Won", TitleLight_Won);
  v("TitleLight_Fail", TitleLight_Fail);
  v("Description_fail", Description_fail);
  v("TotalTimeTakenObj", TotalTimeTakenObj);
  v("PositionObj", PositionObj);
  v("DisconnectObj", DisconnectObj);
  v("SpeedPowerUpBarObject", SpeedPowerUpBarObject);
  v("ShieldPowerUpBarObject", ShieldPowerUpBarObject);
  v("MagnetPowerUpBarObject", MagnetPowerUpBarObject);
  v("SpeedPowerUpBar", SpeedPowerUpBar);
  v("ShieldPowerUpBar", ShieldPowerUpBar);
  v("MagnetPowerUpBar", MagnetPowerUpBar);
  v("healthBar", healthBar);
  v("loadingScreen", loadingScreen);
  v("player", player);
  v("distaceCoveredText", distaceCoveredText);
  v("scoreText", scoreText);
  v("racePositionText", racePositionText);
  v("characterImageGameOver", characterImageGameOver);
  v("raceBarController", raceBarController);
  v("characterParent", characterParent);
  v("characterCamera", characterCamera);
  v("overlayCanvas", overlayCanvas);
  v("raceOverController", raceOverController);
  v("gameTimer", gameTimer);
  v("coinText", coinText);
  // timer is the countdown's length and startTimeWaitSeconds the limit in WaitForStartTime, both
  // in seconds. The last two are distances along z, used by FinishPlausible and KeepSpawnerDuty.
  v("timer", timer);
  v("startTimeWaitSeconds", startTimeWaitSeconds);
  v("finishTolerance", finishTolerance);
  v("spawnerHandOverLead", spawnerHandOverLead);
}

}  // namespace skyvane
