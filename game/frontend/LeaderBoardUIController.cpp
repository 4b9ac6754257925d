/*
 * Fills the leaderboard's two lists and switches between their pages. Enabling the panel starts
 * the rankings request, builds the race rows within the same call and selects the endless page.
 * The request leaves through AskForRankings, at once or after a wait for the game's id, and its
 * answer ends in SetLeader. One request counter, shared by the asking, waiting, answering and
 * disabling steps, decides whether late work may still touch the panel. Both lists get their rows
 * from MakeRow and lose them through DestroyRows.
 */
#include "game/frontend/LeaderBoardUIController.h"

#include <algorithm>

#include "game/backend/EventLogger.h"
#include "game/backend/LeaderBoardManager.h"
#include "game/core/AudioType.h"
#include "game/core/GameController.h"
#include "game/core/SoundController.h"
#include "game/identity/SSOHelper.h"

namespace skyvane {

namespace {
void PlayClick() {
  GameController* hub = GameController::Current();
  if (SoundController* sound = hub ? hub->_soundController.Get() : nullptr) sound->PlayAudio(AudioType::clickSFX);
}

template <class Row>
void DestroyRows(std::vector<sky::Ref<Row>>& rows) {
  // Destroys the row's whole game object, not just its component. A row that is already gone reads
  // as null and is skipped, and the emptied list makes a repeated call harmless.
  for (const sky::Ref<Row>& row : rows)
    if (Row* r = row.Get()) sky::Destroy(r->gameObject());
  rows.clear();
}
}  // namespace

void LeaderBoardUIController::OnEnable() {
  InitializeEndlessItems();
  InitializeMultiPlayerItems();
  // SetTab plays the click sound, so opening the panel is heard as well as a tab press.
  SetTab(kEndlessTab);
}

void LeaderBoardUIController::OnDisable() {
  // An answer still on its way belongs to a panel that is gone.
  ++rankingsRequest_;
  ClearEndlessRows();
  ClearMultiplayerRows();
}

void LeaderBoardUIController::InitializeEndlessItems() {
  // Taken before any early return, so each opening outdates the one before. For example, the first
  // opening takes 1, closing moves the counter to 2 and reopening takes 3; an answer that carries
  // 1 is then dropped.
  const uint32_t request = ++rankingsRequest_;
  EventLogger* logger = EventLogger::Instance();
  SSOHelper* identity = SSOHelper::Instance();
  if (!logger || !identity) {
    sky::Log::Info("Leaderboard: no event logger or identity holder, so no rankings are asked for");
    return;
  }
  // The menu can be open before the platform has told the game its id: the rankings are asked for once it has
  // (the wait ends with the panel).
  if (identity->gameInfo.payload.id.empty()) {
    StartCoroutine(AskOnceTheGameIsKnown(request));
    return;
  }
  AskForRankings(request);
}

sky::Routine LeaderBoardUIController::AskOnceTheGameIsKnown(uint32_t request) {
  co_await sky::WaitUntil([] {
    SSOHelper* identity = SSOHelper::Instance();
    // A vanished identity holder ends the wait too; AskForRankings looks it up again and returns
    // when it is null.
    return !identity || !identity->gameInfo.payload.id.empty();
  });
  if (request == rankingsRequest_) AskForRankings(request);
}

void LeaderBoardUIController::AskForRankings(uint32_t request) {
  EventLogger* logger = EventLogger::Instance();
  SSOHelper* identity = SSOHelper::Instance();
  if (!logger || !identity) return;
  // The callback may run after this panel is destroyed, so it holds a Ref to test instead of a
  // bare this.
  sky::Ref<LeaderBoardUIController> self(this);
  logger->GetLeaderboardRank(identity->gameInfo.payload.id, [self, request](const LeaderboardRank& rank) {
    LeaderBoardUIController* panel = self.Get();
    // Answers to an older request, or arriving after the panel closed, would bring back stale or doubled rows.
    if (!panel || request != panel->rankingsRequest_ || !panel->isActiveAndEnabled()) return;
    panel->SetLeader(rank);
  });
}

template <class Row>
Row* LeaderBoardUIController::MakeRow(sky::GameObject* rowTemplate, sky::Transform* root, size_t position) {
  if (!rowTemplate || !root) return nullptr;
  sky::GameObject* copy = sky::Instantiate(rowTemplate, sky::Vector3{}, sky::Quaternion::identity(), root);
  Row* row = copy ? copy->GetComponent<Row>() : nullptr;
  if (!row) {
    // A copy without the row component would stay under the root as a stray object that no list
    // tracks, so it is destroyed here.
    if (copy) sky::Destroy(copy);
    sky::Log::Warning("Leaderboard: the row template carries no row component; the row is left out");
    return nullptr;
  }
  copy->set_name(" LB at (" + std::to_string(position) + ")");
  copy->transform()->set_localScale(sky::Vector3{1.0f, 1.0f, 1.0f});
  copy->transform()->set_localPosition(sky::Vector3{});
  // The template is kept inactive, so its copy has to be switched on to show.
  copy->SetActive(true);
  return row;
}

void LeaderBoardUIController::SetLeader(const LeaderboardRank& obj) {
  // A second answer replaces the rows of the first instead of adding to them.
  ClearEndlessRows();
  std::vector<TopRankeddashboard> entries = obj.payload.data;
  // The sort needs a copy because the answer is const. Being stable, it keeps equal ranks in the
  // order they arrived: ranks 2, 1, 1 become 1, 1, 2 with the two firsts unswapped.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TopRankeddashboard& a, const TopRankeddashboard& b) { return a.rank < b.rank; });
  for (size_t i = 0; i < entries.size(); ++i) {
    const TopRankeddashboard& entry = entries[i];
    if (!entry.player_name) continue;
    auto* row = MakeRow<LeaderBoardItemUI>(endlessRowTemplate.Get(), endlessRootTransform.Get(), i);
    if (!row) continue;
    // The row shows the platform's own rank, not its place in the list, so skipped entries leave
    // gaps: if rank 2 has no name, the rows read 1, 3.
    row->SetData(SharedLibrary::Leaderboard{*entry.player_name, entry.highes_score}, entry.rank);
    listOfEndlessItems.emplace_back(row);
  }
}

void LeaderBoardUIController::InitializeMultiPlayerItems() {
  ClearMultiplayerRows();
  GameController* hub = GameController::Current();
  LeaderBoardManager* manager = hub ? hub->_leaderBoardManager.Get() : nullptr;
  if (!manager) return;
  const auto& entries = manager->multiplayerLeaderBoardItemsList;
  for (size_t i = 0; i < entries.size(); ++i) {
    auto* row = MakeRow<LeaderBoardMPItemUI>(raceRowTemplate.Get(), multiplayerRootTransform.Get(), i);
    if (!row) continue;
    // The manager's order is taken as the ranking, with no sort here: index 0 shows as rank 1. A
    // row that could not be made still uses up its number.
    row->SetData(entries[i], static_cast<int32_t>(i + 1));
    listOfMultiplayerItems.emplace_back(row);
  }
}

void LeaderBoardUIController::SetTab(const std::string& val) {
  PlayClick();
  // Exactly one page is meant to show: any name other than "Endless" selects the race page.
  const bool endless = val == kEndlessTab;
  if (sky::GameObject* page = endlessObj.Get()) page->SetActive(endless);
  if (sky::GameObject* page = MPObj.Get()) page->SetActive(!endless);
}

void LeaderBoardUIController::Close() {
  PlayClick();
  // Deactivating the object leads to OnDisable, which does the clean-up, so no rows are cleared
  // here.
  gameObject()->SetActive(false);
}

void LeaderBoardUIController::ClearEndlessRows() { DestroyRows(listOfEndlessItems); }

void LeaderBoardUIController::ClearMultiplayerRows() { DestroyRows(listOfMultiplayerItems); }

void LeaderBoardUIController::Fields(sky::FieldVisitor& v) {
  v("endlessRootTransform", endlessRootTransform);
  v("multiplayerRootTransform", multiplayerRootTransform);
  v("endlessRowTemplate", endlessRowTemplate);
  v("raceRowTemplate", raceRowTemplate);
  v("endlessObj", endlessObj);
  v("MPObj", MPObj);
}

}  // namespace skyvane
