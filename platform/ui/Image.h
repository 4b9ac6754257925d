// An image: a sprite (or plain colour) drawn over the rectangle, simple, nine-sliced, or filled part way — the
// health and power-up bars are filled images. It also reports its sprite's size to layouts.
#pragma once

#include <cstdint>

#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutInterfaces.h"
#include "platform/ui/Sprite.h"

namespace sky {

class Image : public Graphic, public ILayoutElement {
 public:
  // Tiled images are drawn as sliced ones.
  enum class Type : int32_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
  enum class OriginHorizontal : int32_t { Left = 0, Right = 1 };
  enum class OriginVertical : int32_t { Bottom = 0, Top = 1 };
  enum class Origin90 : int32_t { BottomLeft = 0, TopLeft = 1, TopRight = 2, BottomRight = 3 };
  enum class Origin180 : int32_t { Bottom = 0, Left = 1, Top = 2, Right = 3 };
  enum class Origin360 : int32_t { Bottom = 0, Right = 1, Top = 2, Left = 3 };

  const SpritePtr& sprite() const { return sprite_; }
  void set_sprite(SpritePtr s) { sprite_ = std::move(s); }
  // Shown instead of the sprite while set (sprite-swap transitions use it).
  const SpritePtr& overrideSprite() const { return overrideSprite_ ? overrideSprite_ : sprite_; }
  void set_overrideSprite(SpritePtr s) { overrideSprite_ = std::move(s); }

  Type type = Type::Simple;
  bool preserveAspect = false;
  bool fillCenter = true;
  FillMethod fillMethod = FillMethod::Radial360;
  // 0..1; values outside are clamped when set.
  float fillAmount() const { return Mathf::Clamp01(fillAmount_); }
  void set_fillAmount(float f) { fillAmount_ = Mathf::Clamp01(f); }
  bool fillClockwise = true;
  // One of the Origin enumerations, by fillMethod.
  int fillOrigin = 0;

  // Sizes the rectangle to the sprite's pixel size.
  void SetNativeSize();

  const Texture* mainTexture(float pixelScale) const override;
  void Populate(UiQuadSink& sink, float pixelScale) const override;

  float minWidth() const override { return 0; }
  float preferredWidth() const override;
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return 0; }
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1; }

  void Fields(FieldVisitor& v) override;

 protected:
  friend struct ComponentAccess;
  Image() = default;

 private:
  Rect DrawingRect(const Sprite* s) const;
  void PopulateSliced(UiQuadSink& sink, const Sprite& s, Rect r, Color c) const;
  void PopulateFilled(UiQuadSink& sink, Rect r, Rect uv, Color c) const;

  SpritePtr sprite_;
  SpritePtr overrideSprite_;
  float fillAmount_ = 1.0f;
};

}  // namespace sky
