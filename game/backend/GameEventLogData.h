#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Fields.h"

namespace skyvane {

// One game event for the gaming platform's event log. Written as {"event_type": ..., "score": ...}; the
// optional attribute block is never filled by the game, so it is not part of the written record.
struct GameEventLogData {
  std::string event_type;
  int32_t score = 0;

  void Fields(sky::FieldVisitor& v) {
    v("event_type", event_type);
    v("score", score);
  }
};

}  // namespace skyvane
