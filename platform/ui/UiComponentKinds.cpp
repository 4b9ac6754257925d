/*
 * Finds which UI roles a component plays and where its layout interfaces lie, without repeating
 * dynamic casts. UiInfoOf looks up the component's type record in a fixed hash table and, the
 * first time it meets a type, has Describe do the casts and stores the result. The Active
 * functions and ScanUiNode then rely on the stored bits and offsets to cast without checks. The
 * table is shared and has no lock, so lookups must not run on several threads at once.
 */
#include "platform/ui/UiComponentKinds.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/LayoutInterfaces.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"

namespace sky {

namespace {

uint32_t Classify(const Component* c) {
  uint32_t k = 0;
  if (dynamic_cast<const Behaviour*>(c)) k |= kUiBehaviour;
  if (dynamic_cast<const Graphic*>(c)) k |= kUiGraphic;
  if (dynamic_cast<const Canvas*>(c)) k |= kUiCanvas;
  if (dynamic_cast<const CanvasGroup*>(c)) k |= kUiCanvasGroup;
  if (dynamic_cast<const RectMask2D*>(c)) k |= kUiRectMask;
  if (dynamic_cast<const Mask*>(c)) k |= kUiMask;
  if (dynamic_cast<const ILayoutElement*>(c)) k |= kUiLayoutElement;
  // A self controller gets only this bit, even if it is also a layout controller, so
  // ActiveLayoutControllerOf returns it for just one value of its flag.
  if (dynamic_cast<const ILayoutSelfController*>(c)) k |= kUiLayoutSelfController;
  else if (dynamic_cast<const ILayoutController*>(c)) k |= kUiLayoutController;
  if (dynamic_cast<const ILayoutIgnorer*>(c)) k |= kUiLayoutIgnorer;
  if (dynamic_cast<const GraphicRaycaster*>(c)) k |= kUiGraphicRaycaster;
  if (dynamic_cast<const RectTransform*>(c)) k |= kUiRectTransform;
  return k;
}

// Open addressing on the type record's address; component types number in the tens.
struct Entry {
  const ComponentType* type;
  UiTypeInfo info;
};
// Must stay a power of two for the probe mask, and match the shift in UiInfoOf: 64 - 54 leaves 10
// bits, or 0 to 1023.
constexpr size_t kSlots = 1024;
// Static storage starts zeroed, so a null type marks a free slot.
Entry g_table[kSlots];

// Measures the bytes from the Component part to the interface. A missing interface also gives 0,
// so an offset may be used only after its kind bit has been tested.
template <class I>
ptrdiff_t OffsetOf(Component* c) {
  I* i = dynamic_cast<I*>(c);
  return i ? reinterpret_cast<char*>(i) - reinterpret_cast<char*>(c) : 0;
}

UiTypeInfo Describe(Component* c) {
  UiTypeInfo info;
  info.kinds = Classify(c);
  info.element = OffsetOf<ILayoutElement>(c);
  info.controller = OffsetOf<ILayoutController>(c);
  info.ignorer = OffsetOf<ILayoutIgnorer>(c);
  return info;
}

template <class I>
I* At(Component* c, ptrdiff_t offset) {
  return reinterpret_cast<I*>(reinterpret_cast<char*>(c) + offset);
}

bool Active(const Component* c, uint32_t kinds) {
  // The bit is tested first because the static_cast is valid only for behaviours; other components
  // have no enabled state here and count as active.
  return !(kinds & kUiBehaviour) || static_cast<const Behaviour*>(c)->isActiveAndEnabled();
}

}  // namespace

const UiTypeInfo& UiInfoOf(const Component* cc) {
  Component* c = const_cast<Component*>(cc);
  const ComponentType* t = &c->type();
  // Drops the low address bits, which alignment tends to make alike, then keeps the top ten bits
  // of the product as the first slot.
  size_t h = (reinterpret_cast<uintptr_t>(t) >> 4) * 0x9E3779B97F4A7C15ull >> 54;
  for (size_t probe = 0; probe < kSlots; ++probe) {
    Entry& e = g_table[(h + probe) & (kSlots - 1)];
    if (e.type == t) return e.info;
    // Entries are never removed, so reaching a free slot proves the type has not been stored yet.
    if (!e.type) {
      e.type = t;
      e.info = Describe(c);
      return e.info;
    }
  }
  // A full table (a thousand component types) still answers, just slowly.
  static UiTypeInfo overflow;
  // This one record is rewritten by each such lookup, so a caller must finish with the reference
  // before asking about another component.
  overflow = Describe(c);
  return overflow;
}

ILayoutElement* ActiveLayoutElementOf(Component* c) {
  const UiTypeInfo& i = UiInfoOf(c);
  return (i.kinds & kUiLayoutElement) && Active(c, i.kinds) ? At<ILayoutElement>(c, i.element) : nullptr;
}

ILayoutController* ActiveLayoutControllerOf(Component* c, bool selfControllers) {
  const UiTypeInfo& i = UiInfoOf(c);
  uint32_t want = selfControllers ? kUiLayoutSelfController : kUiLayoutController;
  return (i.kinds & want) && Active(c, i.kinds) ? At<ILayoutController>(c, i.controller) : nullptr;
}

ILayoutIgnorer* ActiveLayoutIgnorerOf(Component* c) {
  const UiTypeInfo& i = UiInfoOf(c);
  return (i.kinds & kUiLayoutIgnorer) && Active(c, i.kinds) ? At<ILayoutIgnorer>(c, i.ignorer) : nullptr;
}

void ScanUiNode(const GameObject* go, UiNode& n) {
  // Clears results from an earlier scan, as the slots below are filled only while empty.
  n = UiNode();
  for (size_t i = 0; i < go->componentCount(); ++i) {
    Component* c = go->componentAt(i);
    uint32_t k = UiKindsOf(c);
    // Gathers the bits of every component, including disabled ones and those that get no slot
    // below.
    n.kinds |= k;
    if (k & kUiGraphic) {
      // A fifth graphic still sets its kind bit but is not stored.
      if (n.graphicCount < UiNode::kMaxGraphics) n.graphics[n.graphicCount++] = static_cast<Graphic*>(c);
    } else if ((k & kUiCanvas) && !n.canvas) {
      n.canvas = static_cast<Canvas*>(c);
    } else if ((k & kUiCanvasGroup) && !n.group) {
      n.group = static_cast<CanvasGroup*>(c);
    } else if ((k & kUiRectMask) && !n.rectMask) {
      n.rectMask = static_cast<RectMask2D*>(c);
    } else if ((k & kUiMask) && !n.mask) {
      n.mask = static_cast<Mask*>(c);
    } else if ((k & kUiGraphicRaycaster) && !n.raycaster) {
      n.raycaster = static_cast<GraphicRaycaster*>(c);
    }
  }
}

}  // namespace sky
