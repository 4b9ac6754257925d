// One row of the leaderboard's race tab: the rank, the player's name, races won and races run.
#pragma once

#include "game/backend/ScoreRecords.h"
#include "platform/core/Core.h"

namespace sky {
class Text;
}

namespace skyvane {

class LeaderBoardMPItemUI : public sky::Behaviour {
 public:
  sky::Ref<sky::Text> rank;
  sky::Ref<sky::Text> title;
  sky::Ref<sky::Text> winCount;
  sky::Ref<sky::Text> totalMatches;

  void SetData(const SharedLibrary::MultiplayerLeaderboard& model, int32_t rankValue);

  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
