/*
 * Writes one endless-ranking entry into its row's labels; a label that is not set is skipped, and
 * the rank comes from the caller because SetData works out none itself.
 */
#include "game/frontend/LeaderBoardItemUI.h"

#include "platform/ui/Text.h"

namespace skyvane {

void LeaderBoardItemUI::SetData(const SharedLibrary::Leaderboard& model, int32_t rankValue) {
  if (sky::Text* t = rank.Get()) t->set_text(std::to_string(rankValue));
  if (sky::Text* t = title.Get()) t->set_text(model.username);
  if (sky::Text* t = score.Get()) t->set_text(std::to_string(model.score));
}

void LeaderBoardItemUI::Fields(sky::FieldVisitor& v) {
  v("rank", rank);
  v("title", title);
  v("score", score);
}

}  // namespace skyvane
