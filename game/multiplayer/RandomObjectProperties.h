// The spawn record of the race: which track object, from which list, where. It crosses the room as JSON
// text, the argument of "SpawnObjectRPC", written and read only here so both ends agree on its three keys.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Math.h"

namespace skyvane {

enum class ObjectType : int32_t {
  Obstacle = 0,
  PowerUp = 1,
  Coin = 2,
};

const char* ObjectTypeName(ObjectType type);

struct RandomObjectProperties {
  int32_t ind = 0;
  sky::Vector3 pos;
  ObjectType objType = ObjectType::Obstacle;

  // {"ind": 3, "pos": {"x": 0, "y": 0.4, "z": 131.5}, "objType": 0}
  std::string ToJson() const;
  // False, with `problem` set, for anything that is not a whole record: not JSON, a key missing or of another
  // kind, a number out of range or not finite, an object type the game does not know.
  static bool FromJson(const std::string& text, RandomObjectProperties& out, std::string& problem);
};

}  // namespace skyvane
