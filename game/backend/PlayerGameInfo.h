/*
 * Nested records for one player's statistics: status and message outside, and a payload with one
 * block for experience and one for the default board. Numbers start at 0, so a zero can mean a
 * value that was never filled in as well as a real zero.
 */
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Fields.h"

namespace skyvane {

struct XpPoints {
  int32_t highest = 0;
  int32_t lowest = 0;
  int32_t avg = 0;
  int32_t total = 0;

  void Fields(sky::FieldVisitor& v) {
    v("highest", highest);
    v("lowest", lowest);
    v("avg", avg);
    v("total", total);
  }
};

struct DefaultLeaderboard {
  int32_t highest = 0;
  int32_t lowest = 0;
  // Floating-point, unlike the average in XpPoints: 12.5 is kept here, while an int32_t could not
  // hold the half.
  double avg = 0;
  int32_t total = 0;

  void Fields(sky::FieldVisitor& v) {
    v("highest", highest);
    v("lowest", lowest);
    v("avg", avg);
    v("total", total);
  }
};

struct PGIPayload {
  XpPoints xp_points;
  DefaultLeaderboard default_leaderboard;

  void Fields(sky::FieldVisitor& v) {
    v("xp_points", xp_points);
    v("default_leaderboard", default_leaderboard);
  }
};

// The player's record at the gaming platform: experience and default-board statistics.
struct PlayerGameInfo {
  int32_t status = 0;
  std::string message;
  PGIPayload payload;

  void Fields(sky::FieldVisitor& v) {
    v("status", status);
    v("message", message);
    v("payload", payload);
  }
};

}  // namespace skyvane
