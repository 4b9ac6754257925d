#include "game/multiplayer/RaceResult.h"

#include "platform/core/Log.h"

namespace skyvane::race {

void ReportResult(bool hasWon) {
  // The score server's client is the backend's; the result goes to its multiplayer leaderboard call.
  sky::Log::Info(hasWon ? "Race result: won" : "Race result: lost");
}

}  // namespace skyvane::race
