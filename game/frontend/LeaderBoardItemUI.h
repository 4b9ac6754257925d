// One row of the leaderboard's "Endless" tab: the rank, the player's name and best score.
#pragma once

#include "game/backend/ScoreRecords.h"
#include "platform/core/Core.h"

namespace sky {
class Text;
}

namespace skyvane {

class LeaderBoardItemUI : public sky::Behaviour {
 public:
  sky::Ref<sky::Text> rank;
  sky::Ref<sky::Text> title;
  sky::Ref<sky::Text> score;

  void SetData(const SharedLibrary::Leaderboard& model, int32_t rankValue);

  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
