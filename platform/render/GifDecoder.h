// Animated GIF pictures (profile pictures from outside): giflib reads the file, this composes its frames onto
// an RGBA canvas the way browsers do (frame offsets, transparency, the three disposal methods). A GIF is
// outside input, so every size is checked before anything is allocated for it: the canvas side, the number
// of frames, and the total of the frames' pixel data. A file that ends inside a frame is refused; one that
// only lacks the closing byte after its last frame is read (many GIFs in the wild do).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sky {

struct GifLimits {
  // The widest and tallest canvas and frame accepted.
  uint32_t maxSide = 1024;
  uint32_t maxFrames = 300;
  // The frames' colour indices together (one byte a pixel of each frame's own rectangle).
  uint64_t maxPixelBytes = 48ull << 20;
};

class GifAnimation {
 public:
  // Same numbers as the GIF format's own.
  enum class Disposal : uint8_t { Unspecified = 0, Keep = 1, Background = 2, Previous = 3 };

  struct Frame {
    // The frame's rectangle on the canvas (may reach past its edges; the part outside is not drawn).
    int left = 0, top = 0, width = 0, height = 0;
    Disposal disposal = Disposal::Unspecified;
    // Colour index that leaves the canvas as it is; -1 for none.
    int transparentIndex = -1;
    int delayMs = 0;
    // RGBA of each index; indices past `paletteSize` draw nothing.
    std::array<uint8_t, 256 * 4> palette{};
    int paletteSize = 0;
    // Row-major, top row first, de-interlaced.
    std::vector<uint8_t> indices;
  };

  // Reads the whole file. False with the reason (and the animation left empty) when the bytes are not a GIF,
  // are damaged or truncated, hold no frame, or break a limit.
  bool Decode(std::span<const uint8_t> bytes, std::string& error, const GifLimits& limits = {});

  int width() const { return width_; }
  int height() const { return height_; }
  int frameCount() const { return static_cast<int>(frames_.size()); }
  const Frame& frame(int index) const { return frames_[index]; }
  // The NETSCAPE2.0 loop count: 0 loops for ever, -1 when the file has none (plays once).
  int loopCount() const { return loopCount_; }

  // The canvas as frame `index` shows it (every frame before it composed in order), RGBA top row first,
  // width() * height() * 4 bytes. False for an index out of range.
  bool ComposeFrame(int index, std::vector<uint8_t>& rgba) const;

 private:
  void DrawFrame(const Frame& f, std::vector<uint8_t>& canvas) const;
  void ClearRect(const Frame& f, std::vector<uint8_t>& canvas) const;

  int width_ = 0, height_ = 0;
  int loopCount_ = -1;
  std::vector<Frame> frames_;
};

// True when the bytes start like a GIF file ("GIF87a" or "GIF89a").
bool LooksLikeGif(std::span<const uint8_t> bytes);

}  // namespace sky
