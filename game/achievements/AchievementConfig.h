// One progress report from gameplay code to the achievements manager. The manager writes into the report
// while it applies it (it aims it at each achievement of a group in turn), so a caller that keeps one report
// and sends it again sets its values again before every send.
#pragma once

#include <string>

#include "game/achievements/AchievementTypes.h"
#include "game/obstacles/ObstaclesType.h"
#include "game/powerups/PowerupType.h"
#include "platform/core/Fields.h"

namespace skyvane {

struct AchievementConfig {
  static constexpr size_t kKeyRoom = 64;
  // The reports are kept by their senders (components made when a scene or pool is built): room for any
  // achievement's key from the start, so a report first sent late in a run does not grow it then.
  AchievementConfig() { key.reserve(kKeyRoom); }
  // The achievement to update; empty for a group report.
  std::string key;
  float value = 0.0f;
  // True for a group report, false for a report aimed at one achievement by `key`.
  bool isIncremental = false;
  AchievementType achievementType = AchievementType::Score;
  GameplayType gameplayType = GameplayType::None;
  PowerupType powerupType = PowerupType::None;
  ObstaclesType obstaclesType = ObstaclesType::None;
  // True: add `value`. False: `value` is an absolute count.
  bool valueIncrement = false;
  // For absolute counts: measure from the achievement's baseline instead of adding to it.
  bool valueReset = false;

  // Back to a fresh report, keeping the key's storage: a caller that sends one kept report every few frames
  // allocates nothing once the manager has aimed it at its longest key.
  void Reset() {
    key.clear();
    value = 0.0f;
    isIncremental = false;
    achievementType = AchievementType::Score;
    gameplayType = GameplayType::None;
    powerupType = PowerupType::None;
    obstaclesType = ObstaclesType::None;
    valueIncrement = false;
    valueReset = false;
  }

  void Fields(sky::FieldVisitor& v) {
    v("key", key);
    v("value", value);
    v("isIncremental", isIncremental);
    v("achievementType", achievementType);
    v("gameplayType", gameplayType);
    v("powerupType", powerupType);
    v("obstaclesType", obstaclesType);
    v("valueIncrement", valueIncrement);
    v("valueReset", valueReset);
  }
};

}  // namespace skyvane
