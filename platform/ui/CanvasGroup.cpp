/*
 * Works out what the canvas groups on an object and above it add up to. The three queries share
 * one walk up the parents: alpha is multiplied along the whole chain, while the switches stop at
 * the first group that refuses. Disabled groups are passed over.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/core/GameObject.h"
#include "platform/ui/UiComponentKinds.h"

namespace sky {

namespace {
// Walks the groups on `go` and above it, nearest first, until one ignores its parents. `fn` returns false to stop.
template <class F>
void ForEachGroup(const GameObject* go, F&& fn) {
  for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    auto* g = FindUiComponent<CanvasGroup>(t->gameObject(), kUiCanvasGroup);
    if (!g || !g->enabled()) continue;
    if (!fn(*g)) return;
    // Tested after the callback, so a group that ignores its parents still counts itself.
    if (g->ignoreParentGroups) return;
  }
}
}  // namespace

// Alphas of 0.5 on the object and 0.5 on its parent give 0.25; without groups the result is 1.
float CanvasGroup::EffectiveAlpha(const GameObject* go) {
  float a = 1.0f;
  ForEachGroup(go, [&](const CanvasGroup& g) {
    a *= g.alpha();
    return true;
  });
  return a;
}

bool CanvasGroup::AllowsInteraction(const GameObject* go) {
  bool allowed = true;
  ForEachGroup(go, [&](const CanvasGroup& g) {
    if (!g.interactable) allowed = false;
    return allowed;
  });
  return allowed;
}

bool CanvasGroup::BlocksRaycasts(const GameObject* go) {
  bool blocks = true;
  ForEachGroup(go, [&](const CanvasGroup& g) {
    if (!g.blocksRaycasts) blocks = false;
    return blocks;
  });
  return blocks;
}

void CanvasGroup::Fields(FieldVisitor& v) {
  v("alpha", alpha_);
  v("interactable", interactable);
  v("blocksRaycasts", blocksRaycasts);
  v("ignoreParentGroups", ignoreParentGroups);
}

}  // namespace sky
