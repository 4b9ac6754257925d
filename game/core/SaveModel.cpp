#include "game/core/SaveModel.h"

#include <cmath>
#include <limits>

#include "platform/core/JsonUtility.h"

namespace skyvane {

std::string SaveModel::ToJson() const { return sky::JsonUtility::ToJson(*this); }

namespace {
bool WholeInt32(const sky::Json& v) {
  if (v.is_number_integer()) {
    if (v.is_number_unsigned()) return v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    int64_t i = v.get<int64_t>();
    return i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max();
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    return std::isfinite(d) && d == std::floor(d) && d >= std::numeric_limits<int32_t>::min() &&
           d <= std::numeric_limits<int32_t>::max();
  }
  return false;
}
}  // namespace

bool SaveModel::FromStored(std::string_view text, SaveModel& out, std::string& why) {
  sky::Json j = sky::Json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) {
    why = "not valid JSON";
    return false;
  }
  if (!j.is_object()) {
    why = std::string("expected a JSON object, got ") + sky::JsonTypeName(j);
    return false;
  }
  // The balance and the best score are the player's progress: a record without them (a damaged key name, a
  // record cut short) is unreadable, not a record of zeroes that the next save would write over the original.
  // Gems are never earned in play, so a record without them loses nothing and reads them as 0.
  for (const char* key : {"coins", "score"}) {
    if (!j.contains(key)) {
      why = std::string("\"") + key + "\" is missing";
      return false;
    }
  }
  for (const char* key : {"coins", "gems"}) {
    if (j.contains(key) && !WholeInt32(j[key])) {
      why = std::string("\"") + key + "\" is not a whole number in range";
      return false;
    }
  }
  if (j.contains("score")) {
    const sky::Json& s = j["score"];
    if (!s.is_number() || !std::isfinite(s.get<double>()) ||
        std::fabs(s.get<double>()) > std::numeric_limits<float>::max()) {
      why = "\"score\" is not a number in range";
      return false;
    }
  }
  SaveModel record;
  if (!sky::JsonUtility::FromJsonOverwrite(text, record, "save record")) {
    why = "fields of the wrong type";
    return false;
  }
  out = record;
  return true;
}

}  // namespace skyvane
