/*
 * Builds sprites from a texture plus pixel-based settings, and teaches Resources to load them. A
 * load reaches the lambda in RegisterLoader, which sends ".sprite.json" paths to LoadSpriteJson
 * and takes other paths as plain pictures. Both routes end in Create, which swaps unusable sizes
 * for defaults, so the loaders need not repeat those checks. A missing texture gives null on each
 * route.
 */
#include "platform/ui/Sprite.h"

#include <fmt/format.h>

#include "platform/core/Fields.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"

namespace sky {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, Vector4 border) {
  if (!texture) {
    Log::Error("Sprite::Create: no texture");
    return nullptr;
  }
  auto s = std::make_shared<Sprite>();
  // Must run before the move below, which empties `texture`. The position is replaced along with
  // the size: (8, 8, 0, 16) on a 64x32 texture becomes (0, 0, 64, 32).
  if (rect.width <= 0 || rect.height <= 0) rect = Rect(0, 0, static_cast<float>(texture->width()),
                                                       static_cast<float>(texture->height()));
  s->texture_ = std::move(texture);
  s->rect_ = rect;
  s->pivot_ = pivot;
  // Zero, negative and NaN all fail this test, so the stored value is above zero.
  s->pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
  s->border_ = Vector4(std::max(border.x, 0.0f), std::max(border.y, 0.0f), std::max(border.z, 0.0f),
                       std::max(border.w, 0.0f));
  return s;
}

Rect Sprite::uvRect() const {
  // The floor of 1 prevents a division by zero. For example, (16, 0, 32, 32) in a 64x64 texture
  // gives (0.25, 0, 0.5, 0.5).
  float w = texture_ ? static_cast<float>(std::max(texture_->width(), 1)) : 1.0f;
  float h = texture_ ? static_cast<float>(std::max(texture_->height(), 1)) : 1.0f;
  return Rect(rect_.x / w, rect_.y / h, rect_.width / w, rect_.height / h);
}

namespace {

std::shared_ptr<Asset> LoadSpriteJson(const std::string& name, const std::string& path) {
  std::string text;
  if (!Content::ReadText(path, text)) return nullptr;
  // With exceptions turned off, bad JSON comes back as a discarded value, which is tested next.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("texture") || !j["texture"].is_string()) {
    Log::Error(fmt::format("{}: a sprite file needs a \"texture\" name", path));
    return nullptr;
  }
  auto texture = Resources::Load<Texture2D>(j["texture"].get<std::string>());
  if (!texture) {
    Log::Error(fmt::format("{}: texture '{}' not found", path, j["texture"].get<std::string>()));
    return nullptr;
  }
  ReadContext ctx(path);
  // Keys absent from the file leave these defaults in place.
  Rect rect;
  Vector2 pivot{0.5f, 0.5f};
  Vector4 border;
  float ppu = 100.0f;
  if (j.contains("rect")) FieldCodec<Rect>::Read(rect, j["rect"], ctx);
  if (j.contains("pivot")) FieldCodec<Vector2>::Read(pivot, j["pivot"], ctx);
  if (j.contains("border")) FieldCodec<Vector4>::Read(border, j["border"], ctx);
  if (j.contains("pixelsPerUnit")) FieldCodec<float>::Read(ppu, j["pixelsPerUnit"], ctx);
  // With x 48 and width 32, the right edge is 80, which a 64 pixel wide texture rejects.
  if (rect.x < 0 || rect.y < 0 || rect.xMax() > texture->width() || rect.yMax() > texture->height()) {
    Log::Error(fmt::format("{}: sprite rect lies outside its {}x{} texture; using the whole texture", path,
                           texture->width(), texture->height()));
    // An empty rect makes Create choose the whole texture.
    rect = Rect();
  }
  auto sprite = Sprite::Create(texture, rect, pivot, ppu, border);
  if (sprite) sprite->set_name(name);
  return sprite;
}

}  // namespace

void Sprite::RegisterLoader() {
  Resources::RegisterLoader(typeid(Sprite), {".sprite.json", ".png", ".jpg", ".jpeg"},
                            [](const std::string& name, const std::string& path) -> std::shared_ptr<Asset> {
                              // The suffix is 12 characters long, so at least one character must
                              // come before it.
                              if (path.size() > 12 && path.ends_with(".sprite.json")) return LoadSpriteJson(name, path);
                              // Through the texture cache, so a picture used as a texture and a sprite is one.
                              auto texture = Resources::Load<Texture2D>(name);
                              if (!texture) return nullptr;
                              return Sprite::Create(texture);
                            });
}

}  // namespace sky
