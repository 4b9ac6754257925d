// The long-lived holder of the lists the score server returns: its endless top list and its race top list,
// which the leaderboard screen shows. One per run of the program, kept across scene loads.
#pragma once

#include <vector>

#include "game/backend/ScoreRecords.h"
#include "platform/core/Core.h"

namespace skyvane {

class LeaderBoardManager : public sky::Behaviour {
 public:
  static inline sky::EngineLocal<bool> isCreated;

  std::vector<SharedLibrary::Leaderboard> leaderBoardItemsList;
  std::vector<SharedLibrary::MultiplayerLeaderboard> multiplayerLeaderBoardItemsList;

  // Each replaces its list with the elements of the array under "value", in order. An answer that does not
  // hold such a list is logged and leaves the list as it was.
  void SetLeaderBoardDataFromServer(const sky::Json& obj);
  void SetMultiplayerLeaderBoardData(const sky::Json& obj);

  void Awake() override;

 protected:
  friend struct sky::ComponentAccess;
  LeaderBoardManager() = default;
};

}  // namespace skyvane
