/*
 * Writes a label if its reference is live, then switches the helper's own object, so both setters
 * share one visibility and the later call wins.
 */
#include "game/core/LoadingHelper.h"

namespace skyvane {

void LoadingHelper::SetLoading(bool active, const std::string& message) {
  if (sky::Text* t = loadingText.Get()) t->set_text(message);
  gameObject()->SetActive(active);
}

void LoadingHelper::SetStatusText(bool active, const std::string& message) {
  if (sky::Text* t = statusText.Get()) t->set_text(message);
  gameObject()->SetActive(active);
}

}  // namespace skyvane
