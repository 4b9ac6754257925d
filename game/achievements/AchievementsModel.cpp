/*
 * Converts achievement progress between a map of records and JSON text, and loads it from the
 * player preferences. Reading is all or nothing: one bad record rejects the whole text, and the
 * loader then moves that text to a spare key and frees the original one.
 */
#include "game/achievements/AchievementsModel.h"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"

namespace skyvane {

namespace {
constexpr const char* kUnreadableSuffix = ".unreadable";

// A float goes out as the shortest decimal that reads back as the same float (0.1, not 0.10000000149), and as
// a JSON float, so whole values keep their ".0".
double StoredNumber(float value) {
  // JSON has no infinity or NaN; the library would write null, which the reader refuses, and the
  // whole store would be lost with it.
  if (!std::isfinite(value)) return 0.0;
  // Going through text drops the float's extra digits: 120.0f becomes "120", then the double 120,
  // which is dumped as 120.0.
  return std::strtod(fmt::format("{}", value).c_str(), nullptr);
}
}  // namespace

std::string WriteStoredAchievements(const AchievementsModelMap& records) {
  // The ordered type keeps fields in the order they are added here; the plain one would sort them
  // by name.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const auto& [key, record] : records) {
    if (!std::isfinite(record.currentScore)) {
      sky::Log::Warning(fmt::format("Achievement \"{}\" has no finite progress; it is stored as 0", key));
    }
    nlohmann::ordered_json r = nlohmann::ordered_json::object();
    r["achievementID"] = record.achievementID;
    r["achievementState"] = static_cast<int32_t>(record.achievementState);
    r["currentScore"] = StoredNumber(record.currentScore);
    j[key] = std::move(r);
  }
  return j.dump();
}

bool ReadStoredAchievements(std::string_view text, AchievementsModelMap& out, std::string& why) {
  out.clear();
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) {
    why = "not JSON";
    return false;
  }
  if (!j.is_object()) {
    why = "not a JSON object";
    return false;
  }
  // Records collect here first, so a failure halfway leaves the output empty rather than partly
  // filled.
  AchievementsModelMap records;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const nlohmann::json& r = it.value();
    if (!r.is_object()) {
      why = fmt::format("the entry \"{}\" is not an object", it.key());
      return false;
    }
    AchievementsModel record;
    // A missing field keeps its default, as the object mapper reads records; a field of the wrong kind
    // means the text is not ours.
    if (auto f = r.find("achievementID"); f != r.end()) {
      // A null id is accepted like a missing one and leaves the text empty.
      if (!f->is_string() && !f->is_null()) {
        why = fmt::format("the entry \"{}\" has an achievementID that is not text", it.key());
        return false;
      }
      if (f->is_string()) record.achievementID = f->get<std::string>();
    }
    if (auto f = r.find("achievementState"); f != r.end()) {
      // A state written as 1.0 is refused as well, since it parses as a float. A new state beyond
      // 2 needs this range widened.
      if (!f->is_number_integer() || f->get<int64_t>() < 0 || f->get<int64_t>() > 2) {
        why = fmt::format("the entry \"{}\" has an achievementState that is not 0, 1 or 2", it.key());
        return false;
      }
      record.achievementState = static_cast<AchievementState>(f->get<int64_t>());
    }
    if (auto f = r.find("currentScore"); f != r.end()) {
      if (!f->is_number() || !std::isfinite(f->get<double>())) {
        why = fmt::format("the entry \"{}\" has a currentScore that is not a number", it.key());
        return false;
      }
      record.currentScore = static_cast<float>(f->get<double>());
    }
    records.emplace(it.key(), std::move(record));
  }
  out = std::move(records);
  return true;
}

bool LoadStoredAchievements(std::string_view key, AchievementsModelMap& out) {
  out.clear();
  if (!sky::PlayerPrefs::HasKey(key)) return false;
  const std::string text = sky::PlayerPrefs::GetString(key);
  std::string why;
  if (ReadStoredAchievements(text, out, why)) return true;
  std::string aside = std::string(key) + kUnreadableSuffix;
  // Tries the plain suffix, then .unreadable.1, .unreadable.2 and so on, so text put aside earlier
  // is not overwritten.
  for (int n = 1; sky::PlayerPrefs::HasKey(aside); ++n) aside = fmt::format("{}{}.{}", key, kUnreadableSuffix, n);
  // The copy is stored before the original key is deleted.
  sky::PlayerPrefs::SetString(aside, text);
  sky::PlayerPrefs::DeleteKey(key);
  sky::PlayerPrefs::Save();
  sky::Log::Error(fmt::format(
      "The achievement progress under \"{}\" is unreadable ({}); it is kept under \"{}\" and progress starts "
      "from the achievement definitions",
      key, why, aside));
  return false;
}

}  // namespace skyvane
