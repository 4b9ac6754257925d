// What kind of UI component a component is, found once per component type and then read from a small table. The
// per-frame walks over canvases (layout, raycasts, drawing, canvas groups) ask this instead of casting every
// component of every object: casts across shared libraries compare type names and dominated the frame.
#pragma once

#include <cstdint>

#include "platform/core/GameObject.h"

namespace sky {

enum UiKind : uint32_t {
  kUiBehaviour = 1u << 0,
  kUiGraphic = 1u << 1,
  kUiCanvas = 1u << 2,
  kUiCanvasGroup = 1u << 3,
  kUiRectMask = 1u << 4,
  kUiMask = 1u << 5,
  kUiLayoutElement = 1u << 6,
  kUiLayoutController = 1u << 7,
  kUiLayoutSelfController = 1u << 8,
  kUiLayoutIgnorer = 1u << 9,
  kUiGraphicRaycaster = 1u << 10,
  kUiRectTransform = 1u << 11,
};

class ILayoutElement;
class ILayoutController;
class ILayoutIgnorer;

// What a component type is, with the byte offsets of its layout interfaces (fixed for a complete object of one
// type, so one cast per type finds them for good).
struct UiTypeInfo {
  uint32_t kinds = 0;
  ptrdiff_t element = 0, controller = 0, ignorer = 0;
};
const UiTypeInfo& UiInfoOf(const Component* c);
inline uint32_t UiKindsOf(const Component* c) { return UiInfoOf(c).kinds; }

// The layout interfaces of a component when it has them and takes part in layout now (enabled on an active
// object), else null.
ILayoutElement* ActiveLayoutElementOf(Component* c);
ILayoutController* ActiveLayoutControllerOf(Component* c, bool selfControllers);
ILayoutIgnorer* ActiveLayoutIgnorerOf(Component* c);

// The first component of `go` of a kind whose class derives from Component along its first bases (Graphic,
// Canvas, CanvasGroup, RectMask2D, Mask, GraphicRaycaster), so the cast needs no type check.
template <class T>
T* FindUiComponent(const GameObject* go, uint32_t kind) {
  for (size_t i = 0; i < go->componentCount(); ++i) {
    Component* c = go->componentAt(i);
    if (UiKindsOf(c) & kind) return static_cast<T*>(c);
  }
  return nullptr;
}

class Canvas;
class CanvasGroup;
class Graphic;
class GraphicRaycaster;
class Mask;
class RectMask2D;

// The UI components of one object, found in one pass over its components (the first of each kind; up to four
// graphics).
struct UiNode {
  static constexpr int kMaxGraphics = 4;
  uint32_t kinds = 0;
  Canvas* canvas = nullptr;
  CanvasGroup* group = nullptr;
  RectMask2D* rectMask = nullptr;
  Mask* mask = nullptr;
  GraphicRaycaster* raycaster = nullptr;
  Graphic* graphics[kMaxGraphics] = {};
  int graphicCount = 0;
};
void ScanUiNode(const GameObject* go, UiNode& out);

// Enabled on an active object (behaviours), or simply present (other components).
inline bool IsUiComponentActive(const Component* c) {
  if (UiKindsOf(c) & kUiBehaviour) return static_cast<const Behaviour*>(c)->isActiveAndEnabled();
  return true;
}

}  // namespace sky
