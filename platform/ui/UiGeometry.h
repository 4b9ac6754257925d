// The quads a graphic hands to the canvas renderer, in the graphic's local space (the units of its rectangle).
// Corners go bottom-left, top-left, top-right, bottom-right; a triangle repeats its last corner.
#pragma once

#include "platform/core/Math.h"

namespace sky {

class UiQuadSink {
 public:
  virtual ~UiQuadSink() = default;
  virtual void Add(const Vector2 pos[4], const Vector2 uv[4], Color color) = 0;

  void AddRect(Rect r, Rect uv, Color color) {
    const Vector2 pos[4] = {{r.x, r.y}, {r.x, r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.y}};
    const Vector2 uvs[4] = {{uv.x, uv.y}, {uv.x, uv.yMax()}, {uv.xMax(), uv.yMax()}, {uv.xMax(), uv.y}};
    Add(pos, uvs, color);
  }
};

}  // namespace sky
