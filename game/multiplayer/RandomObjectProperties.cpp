/*
 * Writes a spawn record as JSON text and reads one back, checking each field before any of it
 * reaches the caller. The keys \"ind\", \"pos\" and \"objType\" must stay the same in ToJson and
 * FromJson, as must the number each ObjectType stands for.
 */
#include "game/multiplayer/RandomObjectProperties.h"

#include <cmath>
#include <limits>

#include "platform/core/Fields.h"

namespace skyvane {

namespace {
constexpr size_t kMaxRecordText = 512;

// Takes a number only when it is finite and within a million either way, so 131.5 passes and
// 2000000 is refused; on failure `out` keeps its value.
bool ReadFloat(const sky::Json& o, const char* key, float& out) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_number()) return false;
  const double d = it->get<double>();
  if (!std::isfinite(d) || std::fabs(d) > 1e6) return false;
  out = static_cast<float>(d);
  return true;
}
}  // namespace

const char* ObjectTypeName(ObjectType type) {
  switch (type) {
    case ObjectType::Obstacle: return "Obstacle";
    case ObjectType::PowerUp: return "PowerUp";
    case ObjectType::Coin: return "Coin";
  }
  return "?";
}

std::string RandomObjectProperties::ToJson() const {
  sky::Json j = sky::Json::object();
  j["ind"] = ind;
  j["pos"] = {{"x", pos.x}, {"y", pos.y}, {"z", pos.z}};
  j["objType"] = static_cast<int32_t>(objType);
  return j.dump();
}

bool RandomObjectProperties::FromJson(const std::string& text, RandomObjectProperties& out, std::string& problem) {
  // Checked before parsing, so an overlong text costs no parsing work.
  if (text.size() > kMaxRecordText) {
    problem = "the record is too long";
    return false;
  }
  // With exceptions off, malformed text yields a value that is not an object, and the next check
  // turns it away.
  const sky::Json j = sky::Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) {
    problem = "the record is not a JSON object";
    return false;
  }
  const auto ind = j.find("ind");
  // Compared as 64 bits before narrowing, so 2147483648 is refused instead of wrapping to a
  // negative index.
  if (ind == j.end() || !ind->is_number_integer() || ind->get<int64_t>() < 0 ||
      ind->get<int64_t>() > std::numeric_limits<int32_t>::max()) {
    problem = "\"ind\" is not a whole number from 0";
    return false;
  }
  const auto type = j.find("objType");
  // The limit 2 is ObjectType::Coin; a new kind needs it raised, and a case in ObjectTypeName.
  if (type == j.end() || !type->is_number_integer() || type->get<int64_t>() < 0 || type->get<int64_t>() > 2) {
    problem = "\"objType\" names no kind of track object";
    return false;
  }
  const auto pos = j.find("pos");
  // Filled on the side and copied out at the end, so a refused record leaves `out` untouched.
  RandomObjectProperties r;
  if (pos == j.end() || !pos->is_object() || !ReadFloat(*pos, "x", r.pos.x) || !ReadFloat(*pos, "y", r.pos.y) ||
      !ReadFloat(*pos, "z", r.pos.z)) {
    problem = "\"pos\" is not a place of three finite numbers";
    return false;
  }
  r.ind = static_cast<int32_t>(ind->get<int64_t>());
  r.objType = static_cast<ObjectType>(type->get<int64_t>());
  out = r;
  return true;
}

}  // namespace skyvane
