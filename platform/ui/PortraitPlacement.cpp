/*
 * Swaps a rectangle between the placement captured in Awake and the one held in the public fields,
 * as the screen turns between wide and tall.
 */
#include "platform/ui/PortraitPlacement.h"

#include "platform/render/Screen.h"
#include "platform/ui/RectTransform.h"

namespace sky {

void PortraitPlacement::Awake() {
  RectTransform* rt = RectTransform::Of(transform());
  if (!rt) return;
  landscape_ = {rt->anchorMin(), rt->anchorMax(), rt->pivot(), rt->anchoredPosition(), rt->sizeDelta()};
  captured_ = true;
}

void PortraitPlacement::Put(RectTransform* rt, const Place& p) {
  rt->set_anchorMin(p.anchorMin);
  rt->set_anchorMax(p.anchorMax);
  rt->set_pivot(p.pivot);
  rt->set_sizeDelta(p.sizeDelta);
  rt->set_anchoredPosition(p.anchoredPosition);
}

void PortraitPlacement::Apply() {
  RectTransform* rt = RectTransform::Of(transform());
  // Until Awake has captured the scene's placement there would be nothing to go back to, so
  // nothing is written.
  if (!rt || !captured_) return;
  // A square screen counts as landscape.
  const int portrait = Screen::height() > Screen::width() ? 1 : 0;
  if (portrait == shown_) return;
  shown_ = portrait;
  Put(rt, portrait ? Place{anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta} : landscape_);
}

void PortraitPlacement::Fields(FieldVisitor& v) {
  v("anchorMin", anchorMin);
  v("anchorMax", anchorMax);
  v("pivot", pivot);
  v("anchoredPosition", anchoredPosition);
  v("sizeDelta", sizeDelta);
}

}  // namespace sky
