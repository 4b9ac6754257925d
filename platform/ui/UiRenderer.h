// Turns canvases into 2D-layer quads. Each canvas's graphics are gathered in hierarchy order (later ones on top),
// then reordered for batching the way canvas renderers do it: a graphic may move ahead of earlier ones it does
// not overlap, so graphics that share a texture and clipping rectangle end up next to each other and go out as
// one draw command. Buffers keep their capacity, so a steady screen allocates nothing per frame.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/Batch2D.h"

namespace sky {

class Canvas;
class Graphic;

struct UiDrawStats {
  int canvases = 0;
  int graphics = 0;
  int quads = 0;
  int drawCalls = 0;  // draw commands the UI added to the 2D layer
};

class UiRenderer {
 public:
  // Draws the canvases in the order given (first is bottom-most).
  void Draw(Batch2D& batch, const std::vector<Canvas*>& canvases);
  const UiDrawStats& stats() const { return stats_; }

 private:
  struct Quad {
    Vector2 pos[4];
    Vector2 uv[4];
    Color color;
  };
  struct Item {
    const Texture* texture;
    Rect clip;
    bool clipped;
    uint32_t firstQuad, quadCount;
    Rect bounds;
    int batchDepth;
  };
  friend class UiQuadCollector;

  void DrawCanvas(Batch2D& batch, Canvas* canvas);
  void Gather(class Transform* t, Canvas* canvas, float alpha, bool clipped, Rect clip, bool isRoot);

  std::vector<Quad> quads_;
  std::vector<Item> items_;
  std::vector<uint32_t> order_;
  UiDrawStats stats_;
  Rect screen_;
};

}  // namespace sky
