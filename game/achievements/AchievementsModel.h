// The saved progress of one achievement, and the stored text that holds all of them: a JSON object from
// achievement key to {"achievementID", "achievementState", "currentScore"}, written without indentation and
// with whole scores as 120.0, so text written by earlier builds of the game reads the same.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "game/achievements/AchievementTypes.h"

namespace skyvane {

struct AchievementsModel {
  std::string achievementID;
  AchievementState achievementState = AchievementState::Active;
  float currentScore = 0.0f;
};

using AchievementsModelMap = std::map<std::string, AchievementsModel, std::less<>>;

// The stored text of a map.
std::string WriteStoredAchievements(const AchievementsModelMap& records);

// Reads stored text into `out` (cleared first). False, with the reason in `why`, when the text is not such a
// map: not JSON, not an object of records, or a record with a value of the wrong kind or out of range.
bool ReadStoredAchievements(std::string_view text, AchievementsModelMap& out, std::string& why);

// Reads the progress stored under `key`. Text that cannot be read is moved to a key of its own (logged, so
// that nothing of it is lost) and the key is cleared, which makes progress start again from the definitions.
// Returns false when there was no readable text.
bool LoadStoredAchievements(std::string_view key, AchievementsModelMap& out);

}  // namespace skyvane
