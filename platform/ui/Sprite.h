// A picture for images: a rectangle of a texture (in pixels), its pivot and the borders that stay unscaled when
// the image is drawn sliced. Loaded by resource name from "<name>.sprite.json" ({"texture": "<texture name>",
// "rect": [x, y, w, h], "border": [left, bottom, right, top], "pivot": [x, y], "pixelsPerUnit": 100}) or from a
// picture file "<name>.png" / ".jpg" as a whole-texture sprite.
#pragma once

#include <memory>

#include "platform/core/Asset.h"
#include "platform/core/Math.h"
#include "platform/render/Texture.h"

namespace sky {

class Sprite : public Asset {
 public:
  // Lets Resources::Load<Sprite> read pictures and .sprite.json files.
  static void RegisterLoader();
  // A sprite over `rect` (pixels) of `texture`; a rect of zero size means the whole texture.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect = Rect(),
                                        Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f,
                                        Vector4 border = Vector4());

  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  Rect rect() const { return rect_; }
  Vector2 pivot() const { return pivot_; }
  // Left, bottom, right, top, in pixels.
  Vector4 border() const { return border_; }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  // The sprite's rectangle in texture coordinates (0..1).
  Rect uvRect() const;
  bool hasBorder() const { return border_.x > 0 || border_.y > 0 || border_.z > 0 || border_.w > 0; }

 private:
  std::shared_ptr<Texture2D> texture_;
  Rect rect_;
  Vector2 pivot_{0.5f, 0.5f};
  Vector4 border_;
  float pixelsPerUnit_ = 100.0f;
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace sky
