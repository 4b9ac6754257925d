// Textures: an RGBA8 image kept on the CPU (row 0 is the bottom row, so UV (0,0) is the bottom-left corner)
// and uploaded to the GPU lazily when first drawn after a change; render textures live on the GPU only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/core/Math.h"
#include "platform/render/GpuResource.h"

namespace sky {

enum class FilterMode : int32_t { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode : int32_t { Repeat = 0, Clamp = 1 };

class Texture : public Asset, public GpuBacked {
 public:
  int width() const { return width_; }
  int height() const { return height_; }
  FilterMode filterMode() const { return filter_; }
  TextureWrapMode wrapMode() const { return wrap_; }
  void SetFilterMode(FilterMode f) { filter_ = f; Touch(); }
  void SetWrapMode(TextureWrapMode w) { wrap_ = w; Touch(); }
  virtual bool isRenderTexture() const { return false; }

 protected:
  int width_ = 0, height_ = 0;
  FilterMode filter_ = FilterMode::Bilinear;
  TextureWrapMode wrap_ = TextureWrapMode::Repeat;
};

class Texture2D : public Texture {
 public:
  Texture2D() = default;
  Texture2D(int width, int height, Color fill = Color::clear());

  // Decodes PNG or JPEG bytes and replaces the image; on failure the texture is unchanged and false returned.
  bool LoadImage(std::span<const uint8_t> bytes);
  // The same for pictures from outside: an image whose header claims more than `maxSide` pixels a side is
  // refused before anything is decoded, so a small file cannot ask for gigabytes.
  bool LoadImage(std::span<const uint8_t> bytes, int maxSide);
  static std::shared_ptr<Texture2D> LoadFromFile(const std::string& path);
  // Wraps raw RGBA8 rows given top row first, the order image files and GL readbacks disagree on.
  void SetPixelsTopDown(int width, int height, std::span<const uint8_t> rgba);

  void Resize(int width, int height);
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  // Marks the CPU image as changed so the next draw uploads it.
  void Apply() { Touch(); }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  std::vector<uint8_t>& mutablePixels() { return pixels_; }

  bool EncodeToPNG(std::vector<uint8_t>& out) const;
  bool SavePNG(const std::string& path) const;

  // 1x1 white: what a material without a main texture samples.
  static const std::shared_ptr<Texture2D>& whiteTexture();

 private:
  std::vector<uint8_t> pixels_;
};

class RenderTexture : public Texture {
 public:
  RenderTexture(int width, int height, int depthBits = 24);
  bool isRenderTexture() const override { return true; }
  int depth() const { return depth_; }
  // Changing the size drops the GPU copy; the next frame that renders into it recreates it.
  void Resize(int width, int height);

 private:
  int depth_;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace sky
