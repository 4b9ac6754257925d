/*
 * Turns the JSON summaries of bot runs and races into indented lines of text. Both entry points
 * look for their array first and return an empty text without it, then print a headline and one
 * line per entry. Numbers go through a lenient lookup, so a missing figure shows as 0 and does not
 * stop the report.
 */
#include "apps/skyvane-headless/PlainSummary.h"

#include <fmt/format.h>

#include <cmath>

namespace skyvane::headless {

namespace {
// Rounds to whole seconds before splitting, so 59.6 becomes 60 and prints as 1:00, never as 0:60.
// Negative times print as 0:00.
std::string Clock(double seconds) {
  const long total = std::lround(std::max(0.0, seconds));
  return fmt::format("{}:{:02}", total / 60, total % 60);
}

// A value of another type counts as missing and gives the fallback. Reading a fractional number as
// long drops the fraction.
template <class T>
T Number(const sky::Json& j, const char* key, T fallback = T{}) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<T>() : fallback;
}

std::string Plural(long n, const char* one, const char* many) { return fmt::format("{} {}", n, n == 1 ? one : many); }
}  // namespace

std::string PlainSummary(const sky::Json& summary) {
  auto runs = summary.find("runs");
  if (runs == summary.end() || !runs->is_array()) return {};
  std::string out;
  const long deaths = Number<long>(summary, "deaths");
  out += fmt::format("The bot played {} of game time: {}, {}.\n", Clock(Number<double>(summary, "gameTime")),
                     Plural(static_cast<long>(runs->size()), "run", "runs"), Plural(deaths, "death", "deaths"));
  long index = 0;
  double best = 0.0;
  for (const sky::Json& run : *runs) {
    // Counted before the type check, so a skipped entry leaves a gap and the numbers still match
    // places in the array.
    ++index;
    if (!run.is_object()) continue;
    const double distance = Number<double>(run, "distance");
    best = std::max(best, distance);
    std::string end;
    // "started" is tested first: a run that never began is reported that way whatever its "died"
    // flag says.
    if (!run.value("started", false)) end = "never started";
    else if (run.value("died", false)) end = "crashed";
    else end = "still flying at the end";
    out += fmt::format("  Run {}: {} flying, {:.0f} m, {} coins, {:.0f} health lost, {}.\n", index,
                       Clock(Number<double>(run, "seconds")), distance, Number<long>(run, "coins"),
                       Number<double>(run, "healthLost"), end);
  }
  // With a single run this would only repeat the line above it.
  if (index > 1) out += fmt::format("  Best run: {:.0f} m.\n", best);
  std::string pickups;
  if (auto it = summary.find("powerups"); it != summary.end() && it->is_object()) {
    for (auto p = it->begin(); p != it->end(); ++p) {
      if (!p.value().is_number()) continue;
      pickups += fmt::format("{}{} {}", pickups.empty() ? "" : ", ", p.value().get<long>(), p.key());
    }
  }
  if (!pickups.empty()) out += fmt::format("  Power-ups taken: {}.\n", pickups);
  long hits = 0;
  // Iterating the object visits its values, the count for each kind of obstacle; {"a": 2, "b": 3}
  // gives 5. Entries that are not numbers add nothing.
  if (auto it = summary.find("hits"); it != summary.end() && it->is_object())
    for (const sky::Json& n : *it) hits += n.is_number() ? n.get<long>() : 0;
  out += fmt::format("  Obstacles hit: {}; quantum pulse shots: {}.\n", hits, Number<long>(summary, "shots"));
  return out;
}

std::string PlainRaceSummary(const sky::Json& summary) {
  auto races = summary.find("races");
  if (races == summary.end() || !races->is_array()) return {};
  std::string out = fmt::format("The bot raced {} ({} finished).\n", Plural(static_cast<long>(races->size()), "time", "times"),
                                Number<long>(summary, "racesFinished"));
  long index = 0;
  for (const sky::Json& race : *races) {
    ++index;
    if (!race.is_object()) continue;
    const std::string result = race.value("result", std::string("none"));
    // Any result text not listed here, including the "none" used for a missing one, reads as "did
    // not finish".
    const std::string words = result == "won"            ? "won"
                              : result == "lost"         ? "lost"
                              : result == "opponentLeft" ? "ended when the opponent left"
                                                         : "did not finish";
    out += fmt::format("  Race {} in \"{}\": {} after {} racing; {} seen, {} landed; level order {}.\n", index,
                       race.value("room", std::string()), words, Clock(Number<double>(race, "racingSeconds")),
                       Plural(Number<long>(race, "punchesSeen"), "punch", "punches"), Number<long>(race, "punchesLanded"),
                       race.value("levelOrder", std::string()));
  }
  return out;
}

}  // namespace skyvane::headless
