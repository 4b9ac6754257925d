#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Fields.h"

namespace skyvane {

// Optional attributes of an event; the game never fills them.
struct AttrData {
  static constexpr bool kJsonOmitNulls = true;
  std::optional<std::string> name;
  std::optional<std::string> value;
  std::optional<std::string> test;
  std::optional<std::string> rest;

  void Fields(sky::FieldVisitor& v) {
    v("name", name);
    v("value", value);
    v("test", test);
    v("rest", rest);
  }
};

// One game event for the gaming platform's event log. With no attributes it is written as
// {"event_type": ..., "score": ...}.
struct GameEventLogData {
  static constexpr bool kJsonOmitNulls = true;
  std::string event_type;
  int32_t score = 0;
  std::optional<AttrData> attr_data;

  void Fields(sky::FieldVisitor& v) {
    v("event_type", event_type);
    v("score", score);
    v("attr_data", attr_data);
  }
};

}  // namespace skyvane
