/*
 * Records for the answer of the rankings call: a status and message around a payload whose data
 * holds the ranked rows. Each record names its JSON keys in Fields, which passes the visitor every
 * key together with a reference to its member.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Fields.h"

namespace skyvane {

// One row of the rankings. The key "highes_score" is spelled as the platform sends it.
struct TopRankeddashboard {
  static constexpr bool kJsonOmitNulls = true;
  int32_t highes_score = 0;
  std::optional<std::string> player_name;
  std::optional<std::string> player_id;
  int32_t total_score = 0;
  int32_t rank = 0;

  // The quoted keys are the wire names and must match the platform's spelling; the C++ members
  // could be renamed freely. A new member stays out of the JSON until it gets a line here.
  void Fields(sky::FieldVisitor& v) {
    v("highes_score", highes_score);
    v("player_name", player_name);
    v("player_id", player_id);
    v("total_score", total_score);
    v("rank", rank);
  }
};

// Its strings are plain, not optional, so a missing name and an empty one look the same here,
// unlike in the rows it holds.
struct Payload {
  std::string id;
  std::string name;
  std::string type;
  std::vector<TopRankeddashboard> data;

  void Fields(sky::FieldVisitor& v) {
    v("id", id);
    v("name", name);
    v("type", type);
    v("data", data);
  }
};

// The answer of the rankings call.
struct LeaderboardRank {
  static constexpr bool kJsonOmitNulls = true;
  int32_t status = 0;
  std::optional<std::string> message;
  Payload payload;

  void Fields(sky::FieldVisitor& v) {
    v("status", status);
    v("message", message);
    v("payload", payload);
  }
};

// A player's own ranking entry; no call reads it.
struct MyRanking {
  static constexpr bool kJsonOmitNulls = true;
  int32_t total_score = 0;
  int32_t today_score = 0;
  std::optional<std::string> player_id;
  std::optional<std::string> player_name;
  int32_t old_rank = 0;
  int32_t new_rank = 0;
  // A value of its own in the JSON; nothing here derives it from old_rank and new_rank.
  int32_t rank_progress = 0;

  void Fields(sky::FieldVisitor& v) {
    v("total_score", total_score);
    v("today_score", today_score);
    v("player_id", player_id);
    v("player_name", player_name);
    v("old_rank", old_rank);
    v("new_rank", new_rank);
    v("rank_progress", rank_progress);
  }
};

}  // namespace skyvane
