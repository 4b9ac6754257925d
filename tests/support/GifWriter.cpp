/*
 * Encodes a described animation into GIF bytes held in memory. giflib hands its output to Append,
 * which adds it to the vector passed through UserData, while Check turns a failing giflib call
 * into an exception naming the step. WriteGif follows the order of the format: screen and palette,
 * the optional loop extension, then a control block, an image header and the rows for each frame.
 */
#include "tests/support/GifWriter.h"

#include <gif_lib.h>

#include <stdexcept>

namespace sky::test {

namespace {
// Returning the full length tells giflib the write succeeded; a smaller count is taken as an
// error.
int Append(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}
void Check(int result, const char* what) {
  if (result != GIF_OK) throw std::runtime_error(std::string("GifWriter: ") + what + " failed");
}
}  // namespace

GifSpecFrame SolidGifFrame(int left, int top, int width, int height, uint8_t index) {
  GifSpecFrame f;
  f.left = left;
  f.top = top;
  f.width = width;
  f.height = height;
  f.indices.assign(static_cast<size_t>(width) * height, index);
  return f;
}

std::vector<uint8_t> WriteGif(const GifSpec& spec) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, &Append, &error);
  if (!gif) throw std::runtime_error("GifWriter: EGifOpen failed");
  EGifSetGifVersion(gif, true);
  // A GIF colour table holds a power of two entries, at least 2, so 5 colours give size 8 and the
  // 3 spare entries stay black.
  int size = 2;
  while (size < static_cast<int>(spec.palette.size())) size *= 2;
  std::vector<GifColorType> colours(size);
  for (size_t i = 0; i < spec.palette.size(); ++i)
    colours[i] = {spec.palette[i][0], spec.palette[i][1], spec.palette[i][2]};
  ColorMapObject* map = GifMakeMapObject(size, colours.data());
  Check(EGifPutScreenDesc(gif, spec.width, spec.height, 8, 0, map), "screen");
  if (spec.loopCount >= 0) {
    Check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "loop leader");
    Check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"), "loop name");
    // The count goes low byte first: 300 becomes 0x2C, 0x01.
    const GifByteType loop[3] = {1, static_cast<GifByteType>(spec.loopCount & 0xFF),
                                 static_cast<GifByteType>(spec.loopCount >> 8)};
    Check(EGifPutExtensionBlock(gif, 3, loop), "loop count");
    Check(EGifPutExtensionTrailer(gif), "loop trailer");
  }
  for (const GifSpecFrame& f : spec.frames) {
    GraphicsControlBlock gcb;
    gcb.DisposalMode = f.disposal;
    gcb.UserInputFlag = false;
    gcb.DelayTime = f.delayCentiseconds;
    gcb.TransparentColor = f.transparent;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext), "control block");
    Check(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, nullptr), "frame header");
    std::vector<GifPixelType> row(f.width);
    const auto put = [&](int y) {
      for (int x = 0; x < f.width; ++x) row[x] = f.indices[static_cast<size_t>(y) * f.width + x];
      Check(EGifPutLine(gif, row.data(), f.width), "row");
    };
    if (f.interlace) {
      // The encoder writes rows in the order given, so interlacing is done here: with 8 rows the
      // passes send 0, then 4, then 2 and 6, then 1, 3, 5 and 7.
      static constexpr int kStart[4] = {0, 4, 2, 1};
      static constexpr int kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < f.height; y += kStep[pass]) put(y);
    } else {
      for (int y = 0; y < f.height; ++y) put(y);
    }
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

}  // namespace sky::test
