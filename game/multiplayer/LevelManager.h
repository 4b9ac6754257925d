// The race's order of environments: the master client draws it (one digit per environment, never the same
// digit twice in a row) and sends it to everybody as "SpawnLevel", buffered so a late joiner gets it too.
// The order is taken once, only from the master, and only when each digit names an environment of the track.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Core.h"
#include "platform/realtime/NetworkView.h"

namespace skyvane {

class PatchManagerMultiplayer;

class LevelManager : public sky::Behaviour, public sky::IRpcReceiver {
 public:
  static constexpr int32_t kMaxLevelLength = 32;

  int32_t levelLength = 3;
  bool isHardCoded = false;
  std::string levelSetting;
  std::string obstacleSettings;
  // The orders that were sent.
  std::string randomizedLevel;
  std::string obstacleLevel;

  void SpawnRandomLevel();
  std::string RandomizeLevel() const;
  void SpawnLevel(const std::string& levelOrder, const std::string& obstacleOrder);

  void Start() override;
  bool OnRpc(std::string_view method, const sky::RpcArgs& args) override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  // Whether `order` can be played on the track: digits of its environments, of a sensible length.
  bool Playable(const std::string& order, std::string& why) const;
  PatchManagerMultiplayer* Track() const;

  sky::Ref<sky::NetworkView> view_;
  bool levelTaken_ = false;
};

}  // namespace skyvane
