// What a recording keeps of a session besides its input, so a replay starts the same session: the scene (empty:
// the first of the build), seed, frame time, frames run, whether the tutorial was marked as seen, and whether
// the bot played. The headless runner writes it; the headless runner and the window app replay from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Fields.h"

namespace skyvane::bot {

struct RecordedSession {
  std::string scene;
  uint32_t seed = 0;
  double frameTime = 0.0;
  int frames = 0;
  bool skipTutorial = false;
  bool autoplay = false;

  sky::Json ToJson() const;
  // Nullopt (with `error`) when an entry is missing or out of range.
  static std::optional<RecordedSession> FromJson(const sky::Json& about, std::string& error);
};

}  // namespace skyvane::bot
