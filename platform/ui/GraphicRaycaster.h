// Finds the graphics of its canvas under a screen point: raycast targets on active objects, inside every clipping
// rectangle above them, not under a canvas group that lets rays through. Results come topmost first.
// Graphics of a nested canvas that has a raycaster of its own are left to that one.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/EventData.h"

namespace sky {

class Canvas;

class GraphicRaycaster : public Behaviour {
 public:
  // Appends hits; `drawOrder` is the canvas's place among the canvases drawn on their own.
  void Raycast(Vector2 screenPoint, int drawOrder, std::vector<RaycastResult>& results);
  Canvas* canvas() const;

  void OnEnable() override;
  void OnDisable() override;
  void Fields(FieldVisitor& v) override {}

 protected:
  friend struct ComponentAccess;
  GraphicRaycaster() = default;
};

// True when the screen point lies inside the quad of world corners (overlay canvases: world x, y are pixels).
bool ScreenPointInCorners(const Vector3 corners[4], Vector2 p);
// The screen-aligned bounds of a rectangle's world corners.
Rect ScreenBoundsOf(const Vector3 corners[4]);

}  // namespace sky
