/*
 * Writes one race entry into its row's labels, skipping a label that is not set.
 */
#include "game/frontend/LeaderBoardMPItemUI.h"

#include "platform/ui/Text.h"

namespace skyvane {

// The caller supplies the rank, counted from 1 by the entry's place in the list; the other three
// values come from the model.
void LeaderBoardMPItemUI::SetData(const SharedLibrary::MultiplayerLeaderboard& model, int32_t rankValue) {
  if (sky::Text* t = rank.Get()) t->set_text(std::to_string(rankValue));
  if (sky::Text* t = title.Get()) t->set_text(model.username);
  if (sky::Text* t = winCount.Get()) t->set_text(std::to_string(model.winCount));
  if (sky::Text* t = totalMatches.Get()) t->set_text(std::to_string(model.totalMatches));
}

void LeaderBoardMPItemUI::Fields(sky::FieldVisitor& v) {
  v("rank", rank);
  v("title", title);
  v("winCount", winCount);
  v("totalMatches", totalMatches);
}

}  // namespace skyvane
