// The autoplay summary in plain words for a person at the terminal, printed before the JSON line: how long
// the bot played, each run's time, distance, coins and how it ended, and what it picked up.
#pragma once

#include <string>

#include "platform/core/Fields.h"

namespace skyvane::headless {

// Lines ending in '\n'; empty for a summary without runs.
std::string PlainSummary(const sky::Json& summary);
// The races of a --race session in plain words: each race's room, result, time and punches.
std::string PlainRaceSummary(const sky::Json& summary);

}  // namespace skyvane::headless
