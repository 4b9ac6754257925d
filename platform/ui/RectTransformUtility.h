// Screen points and rectangles, for screen-space canvases (whose world x and y are window pixels).
#pragma once

#include "platform/core/Math.h"
#include "platform/ui/RectTransform.h"

namespace sky::RectTransformUtility {

// The point in `rect`'s local space under a screen point (on the rectangle's plane). False when the plane is
// edge-on to the screen.
bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint, Vector2& localPoint);
bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint);
// The screen point of a world point of a screen-space canvas.
inline Vector2 WorldToScreenPoint(Vector3 world) { return {world.x, world.y}; }

}  // namespace sky::RectTransformUtility
