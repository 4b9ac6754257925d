// Writes small GIF files for tests (through giflib's encoder): animated or still, with frame offsets,
// transparency, disposal, interlacing and a loop count, so the decoder's cases are built from a description
// instead of opaque committed bytes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace sky::test {

struct GifSpecFrame {
  int left = 0, top = 0, width = 0, height = 0;
  // Row-major colour indices, top row first.
  std::vector<uint8_t> indices;
  int disposal = 0;
  int transparent = -1;
  int delayCentiseconds = 10;
  bool interlace = false;
};

struct GifSpec {
  int width = 0, height = 0;
  // Padded by the writer to a power of two.
  std::vector<std::array<uint8_t, 3>> palette;
  std::vector<GifSpecFrame> frames;
  // -1 writes no NETSCAPE2.0 block.
  int loopCount = -1;
};

// A frame covering the given rectangle in one colour index.
GifSpecFrame SolidGifFrame(int left, int top, int width, int height, uint8_t index);
std::vector<uint8_t> WriteGif(const GifSpec& spec);

}  // namespace sky::test
