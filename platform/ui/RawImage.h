// A raw image: any texture over the rectangle with a UV rectangle — a picture downloaded at run time, or a render
// texture a camera draws into (the avatar on the game-over screen). In scene files "texture" names a render
// texture resource or, failing that, a picture.
#pragma once

#include <memory>

#include "platform/render/Texture.h"
#include "platform/ui/Graphic.h"

namespace sky {

// A texture field that finds render textures too (see RawImage.cpp).
struct AnyTexture {
  std::shared_ptr<Texture> value;
};

class RawImage : public Graphic {
 public:
  const std::shared_ptr<Texture>& texture() const { return texture_.value; }
  void set_texture(std::shared_ptr<Texture> t) { texture_.value = std::move(t); }
  Rect uvRect{0, 0, 1, 1};

  // Sizes the rectangle to the texture's pixel size.
  void SetNativeSize();

  const Texture* mainTexture(float) const override { return texture_.value.get(); }
  void Populate(UiQuadSink& sink, float pixelScale) const override;
  void Fields(FieldVisitor& v) override;

 protected:
  friend struct ComponentAccess;
  RawImage() = default;

 private:
  AnyTexture texture_;
};

}  // namespace sky
