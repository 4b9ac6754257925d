#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Fields.h"

namespace skyvane {

// The game's record at the gaming platform. The two event types name the boards the end of a run reports to.
struct GameInfoPayload {
  std::string id;
  std::string name;
  std::string thumbnail;
  sky::Json description;  // any JSON value, kept as it came
  std::string xp_generated_type;
  std::string default_leaderboard_type;

  void Fields(sky::FieldVisitor& v) {
    v("id", id);
    v("name", name);
    v("thumbnail", thumbnail);
    v("description", description);
    v("xp_generated_type", xp_generated_type);
    v("default_leaderboard_type", default_leaderboard_type);
  }
};

struct GameInfo {
  int32_t status = 0;
  std::string message;
  GameInfoPayload payload;

  void Fields(sky::FieldVisitor& v) {
    v("status", status);
    v("message", message);
    v("payload", payload);
  }
};

}  // namespace skyvane
