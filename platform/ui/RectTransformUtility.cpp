/*
 * Maps a screen point onto a rectangle's plane by casting a ray along z, and builds the hit test
 * on that mapping.
 */
#include "platform/ui/RectTransformUtility.h"

#include <cmath>

namespace sky::RectTransformUtility {

bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screen, Vector2& local) {
  if (!rect) return false;
  const Matrix4x4& m = rect->localToWorldMatrix();
  Vector3 origin = m.MultiplyPoint3x4(Vector3());
  Vector3 normal = rect->rotation() * Vector3::forward();
  // A ray straight into the screen at the point, met with the rectangle's plane.
  float denom = normal.z;
  // Guards the division below; `local` is left untouched on this path.
  if (std::fabs(denom) < 1e-6f) return false;
  Vector3 start{screen.x, screen.y, 0};
  // For an unrotated rectangle the normal is (0, 0, 1) and t is simply the plane's z.
  float t = Vector3::Dot(origin - start, normal) / denom;
  Vector3 hit = start + Vector3(0, 0, t);
  Vector3 p = rect->InverseTransformPoint(hit);
  local = {p.x, p.y};
  return true;
}

bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screen) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screen, local)) return false;
  return rect->rect().Contains(local);
}

}  // namespace sky::RectTransformUtility
