/*
 * Follows multiplayer races by polling once at the end of each frame. When the controller found
 * differs from the one being followed, a new race is opened at the back of the list, and the same
 * frame already feeds it. Between those polls, log messages, spawn events and environment events
 * append to that last race directly. The ended flag is shared by all of them: once the end screen
 * has been seen, the event handlers drop what arrives until another controller opens the next
 * race. The JSON export only reads the list, so it can also describe a race still under way.
 */
#include "game/bot/RaceRecorder.h"

#include <fmt/format.h>

#include "game/multiplayer/GameplayControllerMultiplayer.h"
#include "game/multiplayer/ObjectsSpawnerMultiplayer.h"
#include "game/multiplayer/PatchManagerMultiplayer.h"
#include "game/multiplayer/PunchMultiplayerMechanic.h"
#include "game/multiplayer/RaceBarController.h"
#include "game/player/PlayerMovement.h"
#include "platform/realtime/Realtime.h"
#include "platform/realtime/RealtimeClient.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace skyvane::bot {

namespace {
constexpr double kBarSampleSeconds = 0.25;
constexpr const char* kPunched = "Punched ";

sky::Json Place(sky::Vector3 p) { return sky::Json::array({p.x, p.y, p.z}); }

// A pointer 150 along a bar of 600 gives 0.25. A missing pointer or a bar whose distance is not
// yet positive gives 0, which also keeps the division away from zero.
float PointerFraction(const Multiplayer::RaceBarController& bar, const sky::RectTransform* pointer) {
  return pointer && bar.maxRectDistance > 0.0f ? pointer->anchoredPosition().x / bar.maxRectDistance : 0.0f;
}
}  // namespace

RaceRecorder::RaceRecorder() { sky::Log::AddSink(this); }

RaceRecorder::~RaceRecorder() { sky::Log::RemoveSink(this); }

void RaceRecorder::OnEngineShutdown() { sky::Log::RemoveSink(this); }

// Landed punches are learned from the log alone. Searching backwards from position 0 makes this a
// prefix test, so the words further into a message do not count, and a change to the logged
// wording would stop the count.
void RaceRecorder::Write(sky::LogLevel, std::string_view message) {
  if (races_.empty() || ended_ || message.rfind(kPunched, 0) != 0) return;
  ++races_.back().punchesLanded;
  races_.back().punchLandedAt.push_back(sky::Realtime::Time());
}

void RaceRecorder::OnSpawned(const RandomObjectProperties& props) {
  if (races_.empty() || ended_) return;
  races_.back().spawns.push_back({props, sky::Realtime::Time()});
}

void RaceRecorder::Begin(GameplayControllerMultiplayer& controller) {
  // The followed track is deliberately not reset with the rest: a track manager that outlives the
  // controller would otherwise be subscribed to again and report each environment twice.
  controller_ = &controller;
  spawner_ = nullptr;
  spawnSubscription_ = 0;
  pushed_ = false;
  ended_ = false;
  nextBarSample_ = 0;
  Race race;
  if (const sky::RealtimeClient* client = sky::Realtime::Client()) {
    race.actor = client->LocalActor();
    race.master = client->IsMasterClient();
    if (const sky::JoinedRoom* room = client->Room()) race.room = room->Name;
  }
  races_.push_back(std::move(race));
}

void RaceRecorder::OnEndOfFrame() {
  GameplayControllerMultiplayer* controller = sky::FindObjectOfType<GameplayControllerMultiplayer>();
  if (!controller) {
    // Forgetting the controller here makes the next one found count as a new race.
    controller_ = nullptr;
    return;
  }
  if (controller_.Get() != controller) Begin(*controller);
  Watch(*controller, races_.back());
}

void RaceRecorder::Watch(GameplayControllerMultiplayer& controller, Race& race) {
  const double now = sky::Realtime::Time();
  // The search repeats each frame until a spawner turns up; from then on the stored reference
  // prevents a second subscription for this race.
  if (!spawner_) {
    if (ObjectsSpawnerMultiplayer* spawner = sky::FindObjectOfType<ObjectsSpawnerMultiplayer>(true)) {
      spawner_ = spawner;
      spawner->Spawned.Add([this](const RandomObjectProperties& props) { OnSpawned(props); });
    }
  }
  const sky::RealtimeClient* client = sky::Realtime::Client();
  // Actor 0 means the client had no number to give when the race was opened, so the identity and
  // room are asked for again until one arrives.
  if (race.actor == 0 && client) {
    race.actor = client->LocalActor();
    race.master = client->IsMasterClient();
    if (const sky::JoinedRoom* room = client->Room()) race.room = room->Name;
  }
  if (PatchManagerMultiplayer* track = PatchManagerMultiplayer::Instance.Get()) {
    // Overwritten on each frame, so the record ends up with the latest order the track held.
    race.levelOrder = track->levelData;
    if (track_.Get() != track) {
      track_ = track;
      track->EnvironmentStarted.Add([this](int32_t env) {
        if (!races_.empty() && !ended_) races_.back().environments.push_back(env);
      });
    }
  }
  // A zero time means "not seen yet", so this block runs once. The first value is when this device
  // noticed the countdown, the second is the start time the controller holds.
  if (controller.startTimer && race.countdownAt == 0) {
    race.countdownAt = now;
    race.startTime = controller.startTime;
  }
  // The start is the controller's own value, not the time of this frame. The traffic counters are
  // noted at the same moment so that the end can subtract them and keep only what the race itself
  // used.
  if (controller.raceStartedAt() > 0 && race.startedAt == 0) {
    race.startedAt = controller.raceStartedAt();
    race.startFrameSeconds = sky::Time::unscaledDeltaTime();
    if (client) {
      race.bytesSentAtStart = client->roomBytesSent();
      race.bytesReceivedAtStart = client->roomBytesReceived();
    }
  }
  // Everything below is frozen after the end screen; the identity, track and start fields above
  // may still be filled in.
  if (ended_) return;

  sky::GameObject* me = controller.me.Get();
  sky::GameObject* rival = controller.opponent.Get();
  if (me && race.startedAt > 0) {
    Sample s;
    s.at = now;
    s.own = me->transform()->position();
    if (rival) {
      s.rival = rival->transform()->position();
      s.hasRival = true;
    }
    race.samples.push_back(s);
    if (const auto* movement = me->GetComponent<PlayerMovement>()) {
      const bool pushed = movement->_allowObstacleEffect && movement->_currDir == PushDirection::Back;
      // Counts the moment a push begins, not the frames it lasts: pushed, pushed, free, pushed
      // adds two.
      if (pushed && !pushed_) ++race.pushedBack;
      pushed_ = pushed;
    }
  }
  int punches = 0;
  for (sky::GameObject* avatar : {me, rival})
    if (const auto* punch = avatar ? avatar->GetComponent<PunchMultiplayerMechanic>() : nullptr)
      punches += punch->punchesPlayed();
  // The avatars hold running totals, so only the difference is new. With 3 seen and a sum of 5,
  // two entries are added with the same time. If an avatar disappears and the sum drops, nothing
  // is added or taken back.
  while (race.punchesSeen < punches) {
    ++race.punchesSeen;
    race.punchPlayedAt.push_back(now);
  }
  // The bar's pointers are placed from the race's start on.
  if (const Multiplayer::RaceBarController* bar = controller.raceBarController.Get();
      bar && bar->_allowBarUpdation && race.startedAt > 0 && now >= nextBarSample_) {
    // The next sample is timed from this frame, not from when this one was due, so a long frame is
    // not followed by a burst of samples.
    nextBarSample_ = now + kBarSampleSeconds;
    race.bar.push_back({now, PointerFraction(*bar, bar->playerPointer.Get()), PointerFraction(*bar, bar->opponentPointer.Get())});
  }

  const sky::GameObject* screen = controller.gameoverScreen.Get();
  if (screen && screen->activeInHierarchy()) {
    // Set on the first frame the end screen is visible, so the result is taken once.
    ended_ = true;
    race.endedAt = now;
    // An end screen without a finished race is recorded as the opponent having left.
    race.result = controller.raceEnded() ? (controller.won() ? "won" : "lost") : "opponentLeft";
    if (const sky::Text* t = controller.OverTitle.Get()) race.endTitle = t->text();
    if (const sky::Text* t = controller.OverInfoTitle.Get()) race.endSubtitle = t->text();
    race.resultReported = controller.resultReported();
    if (client) {
      // If the race never started, the noted counters are still 0 and the full room counts are
      // stored.
      race.bytesSent = client->roomBytesSent() - race.bytesSentAtStart;
      race.bytesReceived = client->roomBytesReceived() - race.bytesReceivedAtStart;
    }
  }
}

sky::Json RaceRecorder::Record(bool withTracks) const {
  sky::Json all = sky::Json::array();
  for (const Race& r : races_) {
    sky::Json j = sky::Json::object();
    j["actor"] = r.actor;
    j["master"] = r.master;
    j["room"] = r.room;
    j["levelOrder"] = r.levelOrder;
    j["environments"] = r.environments;
    sky::Json spawns = sky::Json::array();
    for (const Spawn& s : r.spawns)
      spawns.push_back({{"type", static_cast<int32_t>(s.props.objType)}, {"ind", s.props.ind}, {"pos", Place(s.props.pos)},
                        {"at", s.at}});
    j["spawns"] = spawns;
    j["startTime"] = r.startTime;
    j["countdownAt"] = r.countdownAt;
    j["startedAt"] = r.startedAt;
    j["endedAt"] = r.endedAt;
    sky::Json bar = sky::Json::array();
    for (const auto& b : r.bar) bar.push_back(sky::Json::array({b[0], b[1], b[2]}));
    j["bar"] = bar;
    j["punchesSeen"] = r.punchesSeen;
    j["punchesLanded"] = r.punchesLanded;
    j["punchPlayedAt"] = r.punchPlayedAt;
    j["punchLandedAt"] = r.punchLandedAt;
    j["startFrameSeconds"] = r.startFrameSeconds;
    j["pushedBack"] = r.pushedBack;
    j["result"] = r.result;
    j["endTitle"] = r.endTitle;
    j["endSubtitle"] = r.endSubtitle;
    j["resultReported"] = r.resultReported;
    // A start at 100.5 and an end at 163.0 give 62.5 seconds. A race that has not started or not
    // ended gives 0, not a negative or huge number.
    const double seconds = r.endedAt > r.startedAt && r.startedAt > 0 ? r.endedAt - r.startedAt : 0.0;
    j["racingSeconds"] = seconds;
    j["bytesSent"] = r.bytesSent;
    j["bytesReceived"] = r.bytesReceived;
    if (withTracks) {
      sky::Json own = sky::Json::array(), rival = sky::Json::array();
      for (const Sample& s : r.samples) {
        own.push_back(sky::Json::array({s.at, s.own.x, s.own.y, s.own.z}));
        // Frames without a rival are left out of its track, so the two arrays can differ in length
        // and have to be matched by time, not by index.
        if (s.hasRival) rival.push_back(sky::Json::array({s.at, s.rival.x, s.rival.y, s.rival.z}));
      }
      j["own"] = own;
      j["rival"] = rival;
    }
    all.push_back(j);
  }
  return all;
}

}  // namespace skyvane::bot
