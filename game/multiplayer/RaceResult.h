// Where a finished race's result goes: the score server's multiplayer leaderboard, through the API controller.
#pragma once

namespace skyvane::race {

// Hands the local player's result (won or lost) to the score server. Called once per race, from the end screen.
void ReportResult(bool hasWon);

}  // namespace skyvane::race
