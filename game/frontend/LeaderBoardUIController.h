// The leaderboard panel of the main menu. Opening it builds both tabs: the race rows at once from what the
// score server last sent the leaderboard manager, the endless rows when the gaming platform's rankings answer.
// Closing it destroys every row, so each opening shows fresh lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/backend/LeaderboardRank.h"
#include "game/frontend/LeaderBoardItemUI.h"
#include "game/frontend/LeaderBoardMPItemUI.h"
#include "platform/core/Core.h"

namespace skyvane {

class LeaderBoardUIController : public sky::Behaviour {
 public:
  static constexpr const char* kEndlessTab = "Endless";

  sky::Ref<sky::Transform> endlessRootTransform;
  sky::Ref<sky::Transform> multiplayerRootTransform;
  // Row templates (kept inactive in the scene) carrying LeaderBoardItemUI and LeaderBoardMPItemUI.
  sky::Ref<sky::GameObject> endlessRowTemplate;
  sky::Ref<sky::GameObject> raceRowTemplate;
  // The two tab pages.
  sky::Ref<sky::GameObject> endlessObj;
  sky::Ref<sky::GameObject> MPObj;

  std::vector<sky::Ref<LeaderBoardItemUI>> listOfEndlessItems;
  std::vector<sky::Ref<LeaderBoardMPItemUI>> listOfMultiplayerItems;

  // Asks the platform for this game's rankings; SetLeader builds the rows from the answer.
  void InitializeEndlessItems();
  // Builds the endless rows: by ascending rank, one per entry that has a player name.
  void SetLeader(const LeaderboardRank& obj);
  void InitializeMultiPlayerItems();
  void SetTab(const std::string& val);
  void Close();

  void OnEnable() override;
  void OnDisable() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  template <class Row>
  Row* MakeRow(sky::GameObject* rowTemplate, sky::Transform* root, size_t position);
  void ClearEndlessRows();
  void ClearMultiplayerRows();
  sky::Routine AskOnceTheGameIsKnown(uint32_t request);
  void AskForRankings(uint32_t request);

  // Numbers the rankings requests: only the answer to the latest one, while the panel is open, makes rows.
  uint32_t rankingsRequest_ = 0;
};

}  // namespace skyvane
