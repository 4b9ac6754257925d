/*
 * Draws the order of environments on the master client and takes it in on each device that
 * receives the call. SpawnRandomLevel picks or draws two digit strings and sends them through the
 * network view; OnRpc checks the environment order and hands both strings to the track by way of
 * SpawnLevel. The master takes its own order through the same call, so levelTaken_ and Playable
 * judge it there as well.
 */
#include "game/multiplayer/LevelManager.h"

#include <fmt/format.h>

#include <algorithm>

#include "game/multiplayer/PatchManagerMultiplayer.h"
#include "game/multiplayer/RaceProtocol.h"
#include "platform/realtime/Realtime.h"
#include "platform/realtime/RealtimeClient.h"

namespace skyvane {

namespace {
// One digit per environment: at most ten can be named.
constexpr int32_t kMaxEnvironments = 10;
}  // namespace

void LevelManager::Start() { view_ = GetComponent<sky::NetworkView>(); }

PatchManagerMultiplayer* LevelManager::Track() const { return PatchManagerMultiplayer::Instance.Get(); }

void LevelManager::SpawnRandomLevel() {
  if (!sky::Realtime::IsMasterClient()) return;
  if (isHardCoded) {
    randomizedLevel = levelSetting;
    obstacleLevel = obstacleSettings;
  } else {
    randomizedLevel = RandomizeLevel();
    obstacleLevel = RandomizeLevel();
  }
  // view_ is filled in Start; looking the component up here covers a call that comes before Start
  // has run.
  sky::NetworkView* view = view_ ? view_.Get() : GetComponent<sky::NetworkView>();
  if (!view) {
    sky::Log::Error("LevelManager has no network view: the level order goes nowhere");
    return;
  }
  view->RPC(race::kSpawnLevel, sky::RpcTarget::AllBuffered, {randomizedLevel, obstacleLevel});
}

std::string LevelManager::RandomizeLevel() const {
  const PatchManagerMultiplayer* track = Track();
  const int32_t environments = std::min(track ? track->GetEnvironmentsLength() : 0, kMaxEnvironments);
  // Keeps the drawn length within what Playable accepts: a levelLength of 0 gives one digit, 50
  // gives 32.
  const int32_t length = std::clamp(levelLength, 1, kMaxLevelLength);
  if (environments <= 0) {
    sky::Log::Error("LevelManager: the race track has no environments to order");
    return {};
  }
  // With one environment no order avoids repeats; the race plays that one throughout.
  if (environments == 1) {
    sky::Log::Warning("LevelManager: the race track has one environment; the race repeats it");
    return std::string(static_cast<size_t>(length), '0');
  }
  std::string order;
  for (int32_t i = 0; i < length; ++i) {
    char digit = 0;
    // Redraws until the digit differs from the last one: after "02" another 2 is thrown away and a
    // 0 gives "020". This can end only with two or more environments, so the single-environment
    // return above must stay ahead of it.
    do {
      digit = static_cast<char>('0' + sky::Random::Range(0, environments));
    } while (!order.empty() && digit == order.back());
    order.push_back(digit);
  }
  return order;
}

bool LevelManager::Playable(const std::string& order, std::string& why) const {
  const PatchManagerMultiplayer* track = Track();
  const int32_t environments = track ? track->GetEnvironmentsLength() : 0;
  if (order.empty() || order.size() > static_cast<size_t>(kMaxLevelLength)) {
    why = fmt::format("its length {} is not 1 to {}", order.size(), kMaxLevelLength);
    return false;
  }
  for (char c : order) {
    // With three environments "021" passes, while "031" stops at '3' because 3 >= 3. Without a
    // track the count is 0, so any digit is refused.
    if (c < '0' || c > '9' || c - '0' >= environments) {
      why = fmt::format("'{}' names no environment of the {} here", c, environments);
      return false;
    }
  }
  return true;
}

void LevelManager::SpawnLevel(const std::string& levelOrder, const std::string& obstacleOrder) {
  if (PatchManagerMultiplayer* track = Track()) {
    track->SetLevelData(levelOrder, obstacleOrder);
  } else {
    sky::Log::Error("LevelManager: there is no race track to take the level order");
  }
}

// Returns true for a refused order too, since the call was meant for this object; false is kept
// for other method names.
bool LevelManager::OnRpc(std::string_view method, const sky::RpcArgs& args) {
  if (method != race::kSpawnLevel) return false;
  const std::string order = sky::RpcArgString(args, 0);
  const int32_t sender = sky::NetworkView::CurrentCallInfo().Sender;
  const sky::RealtimeClient* client = sky::Realtime::Client();
  const sky::JoinedRoom* room = client ? client->Room() : nullptr;
  std::string why;
  if (levelTaken_) {
    why = "the race already has its order";
  } else if (sender != 0 && room && sender != room->MasterActor) {
    why = "it is not from the master client";
  } else if (!Playable(order, why)) {
    // why is set
  } else {
    // Set only once an order has passed, so a refused one does not use up the race's single
    // chance.
    levelTaken_ = true;
    SpawnLevel(order, sky::RpcArgString(args, 1));
    return true;
  }
  sky::Log::Warning(fmt::format("Ignored the level order \"{}\" from player {}: {}", order.substr(0, 40), sender, why));
  return true;
}

void LevelManager::Fields(sky::FieldVisitor& v) {
  v("levelLength", levelLength);
  v("isHardCoded", isHardCoded);
  v("levelSetting", levelSetting);
  v("obstacleSettings", obstacleSettings);
}

}  // namespace skyvane
