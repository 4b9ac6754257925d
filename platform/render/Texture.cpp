/*
 * Holds the CPU side of textures: filling, decoding, reading and writing pixels, and saving them
 * as PNG. Pictures arrive top row first and are flipped on the way in, then flipped back on the
 * way out, so the stored image keeps its bottom row first. Loading goes from file to bytes to
 * decoded pixels, and only a successful decode reaches the stored image. Changes that replace the
 * whole image call Touch(), which makes the renderer upload it again.
 */
#include "platform/render/Texture.h"

#include <fmt/format.h>
#include <stb_image_write.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/core/Log.h"
#include "platform/render/ImageDecoder.h"

namespace sky {

namespace {
// Clamps before scaling, so 1.5 gives 255 and 0.2 gives 51.
uint8_t ToByte(float f) { return static_cast<uint8_t>(Mathf::RoundToInt(Mathf::Clamp01(f) * 255.0f)); }
}  // namespace

Texture2D::Texture2D(int width, int height, Color fill) {
  Resize(width, height);
  for (size_t i = 0; i < pixels_.size(); i += 4) {
    pixels_[i] = ToByte(fill.r);
    pixels_[i + 1] = ToByte(fill.g);
    pixels_[i + 2] = ToByte(fill.b);
    pixels_[i + 3] = ToByte(fill.a);
  }
}

// The old picture is not kept: every pixel becomes transparent black. Negative sizes count as 0
// and leave an empty image.
void Texture2D::Resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
  Touch();
}

void Texture2D::SetPixelsTopDown(int width, int height, std::span<const uint8_t> rgba) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
    Log::Error(fmt::format("Texture '{}': {} bytes do not hold a {}x{} image", name(), rgba.size(), width, height));
    return;
  }
  width_ = width;
  height_ = height;
  pixels_.resize(static_cast<size_t>(width) * height * 4);
  size_t row = static_cast<size_t>(width) * 4;
  // In a 2x3 image a row is 8 bytes, so source row 0 lands at byte 16 and source row 2 at byte 0.
  for (int y = 0; y < height; ++y) std::memcpy(&pixels_[(height - 1 - y) * row], &rgba[y * row], row);
  Touch();
}

bool Texture2D::LoadImage(std::span<const uint8_t> bytes) { return LoadImage(bytes, static_cast<int>(kMaxImageSide)); }

bool Texture2D::LoadImage(std::span<const uint8_t> bytes, int maxSide) {
  if (bytes.empty() || maxSide <= 0) {
    Log::Error(fmt::format("Texture '{}': not a picture", name()));
    return false;
  }
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  std::string error;
  // The size is checked from the header before any pixel is decoded.
  if (!DecodeImage(bytes, w, h, rgba, error, static_cast<uint32_t>(maxSide))) {
    Log::Error(fmt::format("Texture '{}': cannot decode image ({})", name(), error));
    return false;
  }
  // Decoding went into a local buffer, so the failures above leave the old picture in place.
  SetPixelsTopDown(w, h, {rgba.data(), rgba.size()});
  return true;
}

std::shared_ptr<Texture2D> Texture2D::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error(fmt::format("Texture file not found: {}", path));
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto tex = std::make_shared<Texture2D>();
  // Named before decoding so that a decoding error in the log shows the path.
  tex->set_name(path);
  if (!tex->LoadImage(bytes)) return nullptr;
  return tex;
}

Color Texture2D::GetPixel(int x, int y) const {
  if (width_ == 0 || height_ == 0) return Color::clear();
  // Out-of-range reads clamp, like sampling a clamped texture.
  x = Mathf::Clamp(x, 0, width_ - 1);
  y = Mathf::Clamp(y, 0, height_ - 1);
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Writes outside the image are ignored, unlike reads, which clamp. The change is not marked here:
// call Apply() once after a series of writes.
void Texture2D::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

bool Texture2D::EncodeToPNG(std::vector<uint8_t>& out) const {
  if (width_ == 0 || height_ == 0) return false;
  int stride = width_ * 4;
  // Written from the last row backwards so the file is top row first.
  const uint8_t* lastRow = pixels_.data() + static_cast<size_t>(height_ - 1) * stride;
  out.clear();
  auto append = [](void* ctx, void* data, int size) {
    auto* v = static_cast<std::vector<uint8_t>*>(ctx);
    v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  // The negative stride walks upwards through memory: a 2x3 image starts at byte 16, then goes to
  // 8 and 0.
  if (stbi_write_png_to_func(append, &out, width_, height_, 4, lastRow, -stride) == 0) return false;
  return true;
}

bool Texture2D::SavePNG(const std::string& path) const {
  std::vector<uint8_t> bytes;
  if (!EncodeToPNG(bytes)) {
    Log::Error(fmt::format("Cannot encode texture '{}' as PNG", name()));
    return false;
  }
  // Opened only after encoding has worked, because truncating would otherwise destroy an existing
  // file for nothing.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that could not be opened leaves the stream failed too, so this test also covers that
  // case.
  if (!out) {
    Log::Error(fmt::format("Cannot write PNG file: {}", path));
    return false;
  }
  return true;
}

const std::shared_ptr<Texture2D>& Texture2D::whiteTexture() {
  static const std::shared_ptr<Texture2D> white = [] {
    auto t = std::make_shared<Texture2D>(1, 1, Color::white());
    t->set_name("white");
    return t;
  }();
  return white;
}

RenderTexture::RenderTexture(int width, int height, int depthBits) : depth_(depthBits) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  wrap_ = TextureWrapMode::Clamp;
}

// Dropping the GPU object is what makes the new size take effect: the GL renderer recreates a
// render texture only when it has none and does not compare its version.
void RenderTexture::Resize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  SetGpu(nullptr);
  Touch();
}

}  // namespace sky
