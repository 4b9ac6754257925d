#include "platform/ui/RawImage.h"

#include <fmt/format.h>

#include "platform/core/Resources.h"

namespace sky {

// The camera that draws into a render texture loads it as a RenderTexture, so the image must ask for that type
// to get the same instance; pictures come from the texture loader.
template <>
struct FieldCodec<AnyTexture> {
  static constexpr const char* Name = "texture";
  static void Read(AnyTexture& f, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
      f.value.reset();
      return;
    }
    if (!j.is_string()) {
      ctx.Error(std::string("expected a texture resource name, got ") + JsonTypeName(j));
      return;
    }
    const std::string name = j.get<std::string>();
    std::shared_ptr<Texture> t = Resources::Load<RenderTexture>(name);
    if (!t) t = Resources::Load<Texture2D>(name);
    if (!t) ctx.Error(fmt::format("no texture named '{}'", name));
    f.value = t;
  }
  static void Write(const AnyTexture& f, Json& j, WriteContext&) {
    if (f.value) j = f.value->name();
    else j = nullptr;
  }
};

void RawImage::Populate(UiQuadSink& sink, float) const {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  sink.AddRect(rt->rect(), uvRect, color());
}

void RawImage::SetNativeSize() {
  RectTransform* rt = rectTransform();
  const Texture* t = texture_.value.get();
  if (!rt || !t) return;
  rt->set_anchorMax(rt->anchorMin());
  rt->set_sizeDelta({uvRect.width * t->width(), uvRect.height * t->height()});
}

void RawImage::Fields(FieldVisitor& v) {
  Graphic::Fields(v);
  v("texture", texture_);
  v("uvRect", uvRect);
}

}  // namespace sky
