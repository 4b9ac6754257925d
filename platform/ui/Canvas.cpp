/*
 * Keeps the per-engine list of enabled canvases and works out where a canvas stands in its tree.
 * Root and sorting queries walk the parent transforms on every call and cache nothing, so a change
 * of parent or of an enabled state above shows in the next answer.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/EngineLocal.h"
#include "platform/core/Event.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/UiComponentKinds.h"
#include "platform/ui/UiSystem.h"

namespace sky {

namespace {
EngineLocal<std::vector<Canvas*>> g_enabled;
std::vector<Canvas*>& Enabled() { return g_enabled.Get(); }
}  // namespace

const std::vector<Canvas*>& Canvas::allCanvases() { return Enabled(); }

// The floor keeps the factor above zero for code that divides by it. NaN fails the comparison and
// becomes 1e-4 as well.
void Canvas::set_scaleFactor(float s) { scaleFactor_ = s > 1e-4f ? s : 1e-4f; }

bool Canvas::isRootCanvas() const {
  for (Transform* t = transform()->parent(); t; t = t->parent()) {
    auto* c = FindUiComponent<Canvas>(t->gameObject(), kUiCanvas);
    if (c && c->isActiveAndEnabled()) return false;
  }
  return true;
}

// Does not stop at the nearest canvas: the last enabled one met on the way up wins, or this one
// when there is none.
Canvas* Canvas::rootCanvas() {
  Canvas* root = this;
  for (Transform* t = transform()->parent(); t; t = t->parent()) {
    auto* c = FindUiComponent<Canvas>(t->gameObject(), kUiCanvas);
    if (c && c->isActiveAndEnabled()) root = c;
  }
  return root;
}

// A canvas of order 5 under a root of order 2 answers 2, or 5 once it overrides the sorting.
int Canvas::effectiveSortingOrder() {
  if (overrideSorting || isRootCanvas()) return sortingOrder;
  return rootCanvas()->sortingOrder;
}

void Canvas::ForceUpdateCanvases() {
  if (Engine::HasCurrent()) UiSystem::Get().UpdateCanvases();
}

void Canvas::Awake() {
  if (!rectTransform() && !warnedTransform_) {
    warnedTransform_ = true;
    Log::Error(fmt::format("Canvas on '{}' needs a RectTransform; it draws nothing", GetName()));
  }
}

void Canvas::OnEnable() {
  auto& list = Enabled();
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
  UiSystem::Get();
}

void Canvas::OnDisable() {
  auto& list = Enabled();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Canvas::Fields(FieldVisitor& v) {
  v("renderMode", renderMode);
  v("sortingOrder", sortingOrder);
  v("overrideSorting", overrideSorting);
  v("worldCamera", worldCamera);
  v("planeDistance", planeDistance);
  v("scaleFactor", scaleFactor_);
}

}  // namespace sky
