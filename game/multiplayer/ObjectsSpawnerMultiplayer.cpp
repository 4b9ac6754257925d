/*
 * Runs timed routines that draw random obstacles, coins and power-ups, and turns spawn records
 * into pooled objects. Nothing is drawn until SetPlayerMovement() has supplied the avatar;
 * WaitForPlayer() then starts the routines. A draw goes through Send() as JSON to all devices, the
 * sender included, and comes back through OnRpc() and SpawnObjectRPC(), which parses and checks it
 * before SpawnObject() asks the pooler. Without a network view, Send() calls SpawnObject()
 * directly. ReturnRoutine() works apart from this and follows only the local avatar.
 */
#include "game/multiplayer/ObjectsSpawnerMultiplayer.h"

#include <fmt/format.h>

#include <cmath>

#include "game/core/GameController.h"
#include "game/multiplayer/GameplayControllerMultiplayer.h"
#include "game/multiplayer/PatchManagerMultiplayer.h"
#include "game/multiplayer/RaceProtocol.h"
#include "game/obstacles/BaseObstacle.h"
#include "game/obstacles/EMP.h"
#include "game/obstacles/Pulsers.h"
#include "game/player/PlayerMovement.h"
#include "game/track/ObjectPooler.h"
#include "platform/realtime/Realtime.h"
#include "platform/realtime/RealtimeClient.h"

namespace skyvane {

namespace {
// Also the extra pause of the coin routine when this device sent nothing.
constexpr float kGameOverIdleSeconds = 2.0f;
constexpr float kPlayerPollSeconds = 1.0f;
constexpr float kReturnSeconds = 0.5f;
constexpr int kDropsLogged = 5;
// Obstacles that sit in a lane go in one of four, centred on the corridor.
constexpr float kLaneSpacing = 0.6f;
// Where a record may place anything at all: the corridor's width, a little under the floor to well above it.
constexpr float kMaxAbsX = 2.0f;
constexpr float kMinY = -1.0f;
constexpr float kMaxY = 5.0f;

// A scene without a game controller counts as not over, so spawning goes on there.
bool Over() {
  const GameController* hub = GameController::Current();
  return hub && hub->isGameOver;
}

float LaneX() { return (static_cast<float>(sky::Random::Range(-2, 2)) + 0.5f) * kLaneSpacing; }

// Returns 0 when there is no client, the same value Acceptable() takes to mean that a record has
// no sender to compare with.
int32_t LocalActor() {
  const sky::RealtimeClient* client = sky::Realtime::Client();
  return client ? client->LocalActor() : 0;
}
}  // namespace

void ObjectsSpawnerMultiplayer::Fields(sky::FieldVisitor& v) {
  v("totalObstacles", totalObstacles);
  v("totalCoins", totalCoins);
  v("totalPowerups", totalPowerups);
  v("zOffset", zOffset);
  v("spawnDelay", spawnDelay);
  v("coinSpawnDelay", coinSpawnDelay);
  v("powerupSpawnDelay", powerupSpawnDelay);
  v("gameplayControllerMultiplayer", gameplayControllerMultiplayer);
  v("returnBehindDistance", returnBehindDistance);
  v("spawnTolerance", spawnTolerance);
  v("maxRecordsPerSecond", maxRecordsPerSecond);
}

void ObjectsSpawnerMultiplayer::Start() {
  spawnerView = GetComponent<sky::NetworkView>();
  objectPooler = sky::FindObjectOfType<ObjectPooler>();
  if (!objectPooler) objectPooler = ObjectPooler::Instance;
  if (!objectPooler) sky::Log::Error("ObjectsSpawnerMultiplayer: there is no object pooler in the scene; nothing will spawn");
  if (!gameplayControllerMultiplayer) gameplayControllerMultiplayer = sky::FindObjectOfType<GameplayControllerMultiplayer>();
  // The avatar may be created later than this object, so the routines are left to a waiting
  // coroutine instead of being started here.
  StartCoroutine(WaitForPlayer());
}

sky::Routine ObjectsSpawnerMultiplayer::WaitForPlayer() {
  while (!player) co_await sky::WaitForSeconds(kPlayerPollSeconds);
  InitializeSpawners();
}

// Call this once the avatar is known. The three drawing routines keep their handles; the return
// routine is started without one.
void ObjectsSpawnerMultiplayer::InitializeSpawners() {
  _spawn1 = StartCoroutine(ObstacleRoutine());
  _spawn2 = StartCoroutine(CoinRoutine());
  _spawn3 = StartCoroutine(PowerupRoutine());
  StartCoroutine(ReturnRoutine());
}

void ObjectsSpawnerMultiplayer::SetPlayerMovement(PlayerMovement* _playerMovement, sky::GameObject* p) {
  playerMovement = _playerMovement;
  player = p;
}

// False until the avatar's movement is known, has begun and is in multiplayer mode, so no
// obstacles are drawn while the racer still stands at the start.
bool ObjectsSpawnerMultiplayer::Drawing() const {
  const PlayerMovement* movement = playerMovement.Get();
  return movement && movement->HasPlayerStartedMoving() && movement->isMultiplayer;
}

// Asked again for each draw because the duty can pass to the other racer during the race; without
// a race controller this device never leads.
bool ObjectsSpawnerMultiplayer::Leading() const {
  const GameplayControllerMultiplayer* race = gameplayControllerMultiplayer.Get();
  return race && race->IsSpawner();
}

float ObjectsSpawnerMultiplayer::AvatarZ() const {
  const sky::GameObject* p = player.Get();
  return p ? p->transform()->position().z : 0.0f;
}

// One draw per round: wait, check that this device may draw, pick a template, choose its place by
// kind, send. The duty is checked after the wait, so a device that lost the lead meanwhile sends
// nothing.
sky::Routine ObjectsSpawnerMultiplayer::ObstacleRoutine() {
  for (;;) {
    if (Over()) {
      // This wait must stay: a bare continue would spin without ever giving the frame back to the
      // engine.
      co_await sky::WaitForSeconds(kGameOverIdleSeconds);
      continue;
    }
    co_await sky::WaitForSeconds(spawnDelay);
    if (!Drawing()) continue;
    if (!Leading() || totalObstacles.empty()) {
      co_await sky::NextFrame();
      continue;
    }
    RandomObjectProperties props;
    props.objType = ObjectType::Obstacle;
    props.ind = sky::Random::Range(0, static_cast<int>(totalObstacles.size()));
    const sky::GameObject* t = totalObstacles[static_cast<size_t>(props.ind)].Get();
    // An empty list entry costs only this round; the next draw comes after another spawnDelay.
    if (!t) continue;
    const float y = t->transform()->position().y;
    const BaseObstacle* obstacle = t->GetComponent<BaseObstacle>();
    // The order of these tests matters: an obstacle with pulsers stays in the middle even if it is
    // also set to randomize, and an EMP gets height 0 whatever its template's height.
    if (t->GetComponentInChildren<Pulsers>(true)) {
      props.pos = {0.0f, y, 0.0f};
    } else if (t->GetComponent<EMP>()) {
      props.pos = {LaneX(), 0.0f, 0.0f};
    } else if (obstacle && obstacle->RandomizeOnStart) {
      props.pos = {LaneX(), y, 0.0f};
    } else {
      props.pos = {0.0f, y, 0.0f};
    }
    // With the avatar at z 100 and the default offset of 30, the obstacle goes to z 130.
    props.pos.z = AvatarZ() + zOffset;
    Send(props);
  }
}

sky::Routine ObjectsSpawnerMultiplayer::CoinRoutine() {
  for (;;) {
    if (Over()) {
      co_await sky::WaitForSeconds(kGameOverIdleSeconds);
      continue;
    }
    co_await sky::WaitForSeconds(coinSpawnDelay);
    if (SendInTheMiddle(ObjectType::Coin)) continue;
    // Reached when nothing was sent: with the default delay a leading device tries every 1.5 s,
    // any other every 3.5 s.
    co_await sky::WaitForSeconds(kGameOverIdleSeconds);
  }
}

sky::Routine ObjectsSpawnerMultiplayer::PowerupRoutine() {
  for (;;) {
    if (Over()) {
      co_await sky::WaitForSeconds(kGameOverIdleSeconds);
      continue;
    }
    co_await sky::WaitForSeconds(powerupSpawnDelay);
    // The result is not needed: sent or not, the next try comes after powerupSpawnDelay.
    SendInTheMiddle(ObjectType::PowerUp);
  }
}

bool ObjectsSpawnerMultiplayer::SendInTheMiddle(ObjectType type) {
  const PlayerMovement* movement = playerMovement.Get();
  const auto* list = ListOf(type);
  if (!movement || !movement->isMultiplayer || !Leading() || !list || list->empty()) return false;
  RandomObjectProperties props;
  props.objType = type;
  props.ind = sky::Random::Range(0, static_cast<int>(list->size()));
  const sky::GameObject* t = (*list)[static_cast<size_t>(props.ind)].Get();
  // An empty list entry still sends a record, at height 0, but SpawnObject() finds no template for
  // it and makes nothing.
  props.pos = {0.0f, t ? t->transform()->position().y : 0.0f, AvatarZ() + zOffset};
  Send(props);
  return true;
}

// Runs on both the leading and the trailing device, since each clears its own pool by its own
// avatar. With the avatar at z 100 and the default distance of 30, objects behind z 70 go back; a
// distance of 0 or less turns this off.
sky::Routine ObjectsSpawnerMultiplayer::ReturnRoutine() {
  for (;;) {
    co_await sky::WaitForSeconds(kReturnSeconds);
    ObjectPooler* pooler = objectPooler.Get();
    if (pooler && player && returnBehindDistance > 0.0f) pooler->ReturnInstancesBehind(AvatarZ() - returnBehindDistance);
  }
}

void ObjectsSpawnerMultiplayer::Send(const RandomObjectProperties& props) {
  sky::NetworkView* view = spawnerView.Get();
  if (!view) {
    // No view means no one to send to, so the draw is made here at once, without the JSON round
    // trip or the checks in Acceptable().
    SpawnObject(props);
    return;
  }
  view->RPC(race::kSpawnObject, sky::RpcTarget::All, {props.ToJson()});
}

bool ObjectsSpawnerMultiplayer::OnRpc(std::string_view method, const sky::RpcArgs& args) {
  if (method != race::kSpawnObject) return false;
  SpawnObjectRPC(sky::RpcArgString(args, 0));
  // True means the method was recognised, even if the record itself was dropped.
  return true;
}

// Returns nullptr for a value outside the three kinds, which callers must test before using the
// list.
const std::vector<sky::Ref<sky::GameObject>>* ObjectsSpawnerMultiplayer::ListOf(ObjectType type) const {
  switch (type) {
    case ObjectType::Coin: return &totalCoins;
    case ObjectType::PowerUp: return &totalPowerups;
    case ObjectType::Obstacle: return &totalObstacles;
  }
  return nullptr;
}

// Checks run from general to specific: index and track bounds for every record, then rate and
// distance for the other device's only. On a refusal `problem` holds the text Drop() logs.
bool ObjectsSpawnerMultiplayer::Acceptable(const RandomObjectProperties& props, int32_t sender, std::string& problem) {
  const auto* list = ListOf(props.objType);
  if (!list || props.ind >= static_cast<int32_t>(list->size())) {
    problem = fmt::format("{} {} is beyond its list", ObjectTypeName(props.objType), props.ind);
    return false;
  }
  const PatchManagerMultiplayer* track = PatchManagerMultiplayer::Instance.Get();
  // The farthest z allowed is the finish plus the lead plus the tolerance: a 560 long race with
  // the defaults gives 560 + 30 + 15 = 605. Without a track or a length, 10000 stands in for the
  // race length.
  const float end = (track && track->raceLength > 0.0f ? track->raceLength : 1e4f) + zOffset + spawnTolerance;
  if (std::fabs(props.pos.x) > kMaxAbsX || props.pos.y < kMinY || props.pos.y > kMaxY || props.pos.z < 0.0f ||
      props.pos.z > end) {
    problem = fmt::format("({:.1f}, {:.1f}, {:.1f}) is off the track", props.pos.x, props.pos.y, props.pos.z);
    return false;
  }
  // This device's own draw, or one with no sender to compare with (offline): nothing more to check.
  if (sender == 0 || sender == LocalActor()) return true;
  const double now = sky::Time::unscaledTimeAsDouble();
  // The window is fixed, not sliding: it opens with the first record that arrives a second or more
  // after the last one opened. With the default limit of 12, the 13th record in a window is
  // refused.
  if (now - rateWindowStart_ >= 1.0) {
    rateWindowStart_ = now;
    recordsInWindow_ = 0;
  }
  // Counted before the distance check, so records refused for their place use up the allowance
  // too.
  if (++recordsInWindow_ > maxRecordsPerSecond) {
    problem = fmt::format("more than {} records in a second", maxRecordsPerSecond);
    return false;
  }
  // The leader places objects `zOffset` ahead of its own avatar, whose copy here is where it was a moment ago.
  const GameplayControllerMultiplayer* race = gameplayControllerMultiplayer.Get();
  const sky::GameObject* senderAvatar = race ? race->AvatarOf(sender) : nullptr;
  if (!senderAvatar) {
    problem = "the sender has no avatar in this race";
    return false;
  }
  const float expected = senderAvatar->transform()->position().z + zOffset;
  // With the sender's avatar at z 100 here and the defaults, 130 is expected and anything from 115
  // to 145 passes.
  if (std::fabs(props.pos.z - expected) > spawnTolerance) {
    problem = fmt::format("z {:.1f} is far from where its sender would place it ({:.1f})", props.pos.z, expected);
    return false;
  }
  return true;
}

// The first five drops are logged in full, the sixth logs the closing notice and later ones are
// silent. The counter rises on every drop, so the notice appears just once.
void ObjectsSpawnerMultiplayer::Drop(int32_t sender, const std::string& problem) {
  ++recordsDropped_;
  if (dropsLogged_ < kDropsLogged) {
    sky::Log::Warning(fmt::format("Dropped a spawn record from player {}: {}", sender, problem));
  } else if (dropsLogged_ == kDropsLogged) {
    sky::Log::Warning("More bad spawn records are dropped without a log line");
  }
  ++dropsLogged_;
}

bool ObjectsSpawnerMultiplayer::SpawnObjectRPC(const std::string& objectInfo) {
  // The sender comes from the call being handled, not from the record's own text, so this has to
  // be read while the remote call runs.
  const int32_t sender = sky::NetworkView::CurrentCallInfo().Sender;
  RandomObjectProperties props;
  std::string problem;
  if (!RandomObjectProperties::FromJson(objectInfo, props, problem) || !Acceptable(props, sender, problem)) {
    Drop(sender, problem);
    return false;
  }
  SpawnObject(props);
  return true;
}

void ObjectsSpawnerMultiplayer::SpawnObject(const RandomObjectProperties& props) {
  spawnPosition = props.pos;
  const auto* list = ListOf(props.objType);
  // Offline draws arrive here without passing Acceptable(), so the index is checked again before
  // it is used.
  if (!list || props.ind < 0 || props.ind >= static_cast<int32_t>(list->size())) return;
  const sky::GameObject* t = (*list)[static_cast<size_t>(props.ind)].Get();
  ObjectPooler* pooler = objectPooler.Get();
  if (!t || !pooler) return;
  // The pooler finds its pool by the template's name. Spawned is raised only when it really gave
  // an object.
  if (pooler->InstantiateObject(t->name(), spawnPosition, t->transform()->rotation())) Spawned.Invoke(props);
}

void ObjectsSpawnerMultiplayer::TurnObject(bool active) {
  if (ObjectPooler* pooler = objectPooler.Get()) pooler->gameObject()->SetActive(active);
  gameObject()->SetActive(active);
}

}  // namespace skyvane
