// The 2D layer the UI draws through: textured, coloured quads and text in screen pixels (origin bottom-left,
// y up, like screen positions elsewhere in the engine), with nested clipping rectangles. Quads that share a
// texture and clip rectangle go into one draw command. Buffers keep their capacity between frames.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Font.h"
#include "platform/render/Texture.h"

namespace sky {

struct Vertex2D {
  float x, y, u, v;
  uint8_t r, g, b, a;
};

struct DrawCommand2D {
  const Texture* texture;  // never null: untextured quads use the white texture
  Rect clip;               // in pixels; width < 0 means no clipping
  uint32_t firstIndex;
  uint32_t indexCount;
};

enum class TextAnchor2D : int32_t { Left = 0, Center = 1, Right = 2 };

class Batch2D {
 public:
  // Starts a frame of 2D drawing for a target of this size; earlier content is dropped.
  void Begin(int screenWidth, int screenHeight);
  int screenWidth() const { return width_; }
  int screenHeight() const { return height_; }

  // Clip rectangles nest: each one is intersected with the one around it.
  void PushClip(Rect r);
  void PopClip();

  void DrawQuad(Rect rect, Color color, const Texture* texture = nullptr, Rect uv = Rect(0, 0, 1, 1));
  // Corners in the order bottom-left, top-left, top-right, bottom-right (rotated or skewed quads).
  void DrawQuad(const Vector2 corners[4], const Vector2 uvs[4], Color color, const Texture* texture = nullptr);
  // Lines of text whose first line's top edge is at topLeft.y; '\n' starts a new line. Each line is placed
  // by `anchor` against a box of `boxWidth` starting at topLeft.x.
  void DrawText(Font& font, float size, std::string_view utf8, Vector2 topLeft, Color color,
                TextAnchor2D anchor = TextAnchor2D::Left, float boxWidth = 0);

  const std::vector<Vertex2D>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  const std::vector<DrawCommand2D>& commands() const { return commands_; }
  bool empty() const { return commands_.empty(); }

 private:
  void Emit(const Vector2* pos, const Vector2* uv, Color color, const Texture* texture);

  int width_ = 0, height_ = 0;
  std::vector<Vertex2D> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<DrawCommand2D> commands_;
  std::vector<Rect> clips_;
};

}  // namespace sky
