/*
 * Reads a GIF from memory through giflib into a list of palette frames, and later replays those
 * frames onto an RGBA canvas. Decode walks the file's records in order: an extension fills a
 * Control, the next image takes it over and resets it, and the collected frames reach the members
 * only after the whole walk has succeeded. ComposeFrame works from those members alone, starting
 * at frame 0 and applying the disposal of one frame before drawing the next, so Decode has to come
 * first.
 */
#include "platform/render/GifDecoder.h"

#include <fmt/format.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace sky {

namespace {

struct MemoryReader {
  std::span<const uint8_t> bytes;
  size_t pos = 0;
  bool AtEnd() const { return pos >= bytes.size(); }
};

// giflib's read callback, with the MemoryReader as its user data. Near the end it copies only what
// is left and returns that smaller count, which is how giflib learns that the data ran out.
// Because n is clamped, pos never passes the size and the subtraction cannot wrap.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  if (length <= 0) return 0;
  const size_t n = std::min(static_cast<size_t>(length), reader->bytes.size() - reader->pos);
  std::memcpy(out, reader->bytes.data() + reader->pos, n);
  reader->pos += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

std::string LibraryError(int code) {
  const char* text = GifErrorString(code);
  return text ? text : fmt::format("giflib error {}", code);
}

// What a graphics control extension says about the image that follows it.
struct Control {
  GifAnimation::Disposal disposal = GifAnimation::Disposal::Unspecified;
  int transparentIndex = -1;
  int delayMs = 0;
};

// Reads one extension with its whole chain of sub-blocks. The chain must be followed until giflib
// hands back a null block, even for extensions that are ignored, or the next record would be read
// from the middle of this one.
bool ReadExtension(GifFileType* gif, Control& control, int& loopCount, std::string& error) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
    error = "damaged extension block (" + LibraryError(gif->Error) + ")";
    return false;
  }
  if (code == GRAPHICS_EXT_FUNC_CODE && block) {
    GraphicsControlBlock gcb;
    // block[0] holds the length of the sub-block and its data starts at block + 1. When giflib
    // cannot read it as a control block, the Control stays as it was.
    if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
      // The format has three bits for this field, so values 4 to 7 can occur; they have no
      // enumerator and become Unspecified.
      control.disposal = gcb.DisposalMode >= 0 && gcb.DisposalMode <= 3
                             ? static_cast<GifAnimation::Disposal>(gcb.DisposalMode)
                             : GifAnimation::Disposal::Unspecified;
      control.transparentIndex = gcb.TransparentColor;
      // The file counts delays in hundredths of a second: a stored 5 becomes 50 ms.
      control.delayMs = gcb.DelayTime * 10;
    }
  }
  // Decided before the loop, because the loop overwrites block. The length test comes first so
  // that the comparison stays inside the 11 bytes of the sub-block.
  const bool netscape =
      code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11 && std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
  while (block) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
      error = "damaged extension block (" + LibraryError(gif->Error) + ")";
      return false;
    }
    // The count is stored low byte first: bytes 5 and 1 give 5 | (1 << 8) = 261.
    if (netscape && block && block[0] >= 3 && block[1] == 1) loopCount = block[2] | (block[3] << 8);
  }
  return true;
}

}  // namespace

bool LooksLikeGif(std::span<const uint8_t> bytes) {
  return bytes.size() >= 6 && (std::memcmp(bytes.data(), "GIF87a", 6) == 0 || std::memcmp(bytes.data(), "GIF89a", 6) == 0);
}

bool GifAnimation::Decode(std::span<const uint8_t> bytes, std::string& error, const GifLimits& limits) {
  *this = GifAnimation();
  if (!LooksLikeGif(bytes)) {
    error = "not a GIF file";
    return false;
  }
  // Declared before gif so that it is destroyed after it: giflib keeps a pointer to this reader
  // until the file is closed.
  MemoryReader reader{bytes};
  int openError = 0;
  GifFile gif(DGifOpen(&reader, &ReadFromMemory, &openError));
  if (!gif) {
    error = "not a readable GIF (" + LibraryError(openError) + ")";
    return false;
  }
  // Leaves the animation empty, sets the reason and returns false, so that each check below can
  // fail in a single return.
  const auto fail = [&](std::string why) {
    *this = GifAnimation();
    error = std::move(why);
    return false;
  };
  const uint32_t screenW = static_cast<uint32_t>(std::max(0, gif->SWidth));
  const uint32_t screenH = static_cast<uint32_t>(std::max(0, gif->SHeight));
  if (screenW > limits.maxSide || screenH > limits.maxSide)
    return fail(fmt::format("a {}x{} GIF is larger than {} a side", screenW, screenH, limits.maxSide));

  std::vector<Frame> frames;
  uint64_t pixelBytes = 0;
  Control control;
  int loopCount = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
      // The closing byte is missing after a whole frame: what came before is complete.
      if (!frames.empty() && reader.AtEnd()) break;
      return fail("damaged GIF (" + LibraryError(gif->Error) + ")");
    }
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      std::string why;
      if (!ReadExtension(gif.get(), control, loopCount, why)) return fail(why);
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return fail("damaged GIF (unknown block)");

    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
      if (reader.AtEnd())
        return fail(fmt::format("the GIF ends inside frame {} ({})", frames.size(), LibraryError(gif->Error)));
      return fail("damaged frame header (" + LibraryError(gif->Error) + ")");
    }
    // Tested before the frame is stored, so with a limit of 300 it is the 301st image that is
    // refused.
    if (frames.size() >= limits.maxFrames) return fail(fmt::format("a GIF of more than {} frames", limits.maxFrames));
    const GifImageDesc& desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0) return fail(fmt::format("frame {} is empty", frames.size()));
    if (static_cast<uint32_t>(desc.Width) > limits.maxSide || static_cast<uint32_t>(desc.Height) > limits.maxSide)
      return fail(fmt::format("frame {} ({}x{}) is larger than {} a side", frames.size(), desc.Width, desc.Height,
                              limits.maxSide));
    // Summed in 64 bits and compared before the index buffer is allocated. With the default limit,
    // 48 frames of 1024x1024 just fit and a 49th is refused.
    pixelBytes += static_cast<uint64_t>(desc.Width) * static_cast<uint64_t>(desc.Height);
    if (pixelBytes > limits.maxPixelBytes)
      return fail(fmt::format("the GIF's frames hold more than {} bytes of pixels", limits.maxPixelBytes));
    // A frame's own colour table takes precedence over the one shared by the file.
    const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!colours || !colours->Colors || colours->ColorCount <= 0)
      return fail(fmt::format("frame {} has no colour table", frames.size()));

    Frame& f = frames.emplace_back();
    f.left = desc.Left;
    f.top = desc.Top;
    f.width = desc.Width;
    f.height = desc.Height;
    f.disposal = control.disposal;
    f.transparentIndex = control.transparentIndex;
    f.delayMs = control.delayMs;
    // A control block applies to one image only; without this reset, a later frame that has none
    // would inherit this delay, transparency and disposal.
    control = Control();
    f.paletteSize = std::min(colours->ColorCount, 256);
    for (int i = 0; i < f.paletteSize; ++i) {
      f.palette[i * 4 + 0] = colours->Colors[i].Red;
      f.palette[i * 4 + 1] = colours->Colors[i].Green;
      f.palette[i * 4 + 2] = colours->Colors[i].Blue;
      f.palette[i * 4 + 3] = 255;
    }
    f.indices.resize(static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
    const auto readRow = [&](int y) {
      return DGifGetLine(gif.get(), f.indices.data() + static_cast<size_t>(y) * f.width, f.width) == GIF_OK;
    };
    bool complete = true;
    if (desc.Interlace) {
      // Interlaced rows arrive in four passes and are written straight to their final place. For a
      // height of 10 the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
      static constexpr int kStart[4] = {0, 4, 2, 1};
      static constexpr int kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4 && complete; ++pass)
        for (int y = kStart[pass]; y < f.height && complete; y += kStep[pass]) complete = readRow(y);
    } else {
      for (int y = 0; y < f.height && complete; ++y) complete = readRow(y);
    }
    // The frame is already in the list here, hence the - 1 to report its zero-based number.
    if (!complete)
      return fail(fmt::format("the GIF ends inside frame {} ({})", frames.size() - 1, LibraryError(gif->Error)));
  }
  if (frames.empty()) return fail("the GIF holds no frame");

  uint32_t canvasW = screenW, canvasH = screenH;
  if (canvasW == 0 || canvasH == 0) {
    // No logical screen: the frames' extent, as browsers do.
    for (const Frame& f : frames) {
      canvasW = std::max<uint32_t>(canvasW, static_cast<uint32_t>(f.left + f.width));
      canvasH = std::max<uint32_t>(canvasH, static_cast<uint32_t>(f.top + f.height));
    }
    if (canvasW > limits.maxSide || canvasH > limits.maxSide)
      return fail(fmt::format("a {}x{} GIF is larger than {} a side", canvasW, canvasH, limits.maxSide));
  }
  width_ = static_cast<int>(canvasW);
  height_ = static_cast<int>(canvasH);
  loopCount_ = loopCount;
  frames_ = std::move(frames);
  return true;
}

// Draws the part of the frame that lies on the canvas: with a canvas 100 wide, a frame at left 90
// and 20 wide covers x 90 to 99. Skipped pixels keep what earlier frames left there, which is how
// transparency works.
void GifAnimation::DrawFrame(const Frame& f, std::vector<uint8_t>& canvas) const {
  const int x0 = std::max(0, f.left), x1 = std::min(width_, f.left + f.width);
  const int y0 = std::max(0, f.top), y1 = std::min(height_, f.top + f.height);
  for (int y = y0; y < y1; ++y) {
    const uint8_t* row = f.indices.data() + static_cast<size_t>(y - f.top) * f.width;
    uint8_t* out = canvas.data() + (static_cast<size_t>(y) * width_) * 4;
    for (int x = x0; x < x1; ++x) {
      const int index = row[x - f.left];
      if (index == f.transparentIndex || index >= f.paletteSize) continue;
      std::memcpy(out + static_cast<size_t>(x) * 4, &f.palette[index * 4], 4);
    }
  }
}

void GifAnimation::ClearRect(const Frame& f, std::vector<uint8_t>& canvas) const {
  const int x0 = std::max(0, f.left), x1 = std::min(width_, f.left + f.width);
  const int y0 = std::max(0, f.top), y1 = std::min(height_, f.top + f.height);
  // Without this return, a frame wholly beside the canvas would give a negative width, which
  // becomes a huge byte count once cast to size_t.
  if (x0 >= x1) return;
  for (int y = y0; y < y1; ++y)
    std::memset(canvas.data() + (static_cast<size_t>(y) * width_ + x0) * 4, 0, static_cast<size_t>(x1 - x0) * 4);
}

// Rebuilds the canvas from transparent black on every call, so the cost grows with the index.
// Unspecified and Keep need no step of their own: the drawn pixels simply stay.
bool GifAnimation::ComposeFrame(int index, std::vector<uint8_t>& rgba) const {
  if (index < 0 || index >= frameCount()) return false;
  rgba.assign(static_cast<size_t>(width_) * height_ * 4, 0);
  std::vector<uint8_t> saved;
  for (int i = 0; i <= index; ++i) {
    const Frame& f = frames_[i];
    if (i > 0) {
      // The previous frame's disposal, applied before this one is drawn.
      const Frame& before = frames_[i - 1];
      if (before.disposal == Disposal::Background) ClearRect(before, rgba);
      if (before.disposal == Disposal::Previous && !saved.empty()) rgba = saved;
    }
    // Taken after the earlier frame's disposal and before this frame is drawn, since that is the
    // state Previous goes back to. The last frame needs no copy because nothing is drawn after it.
    if (f.disposal == Disposal::Previous && i < index) saved = rgba;
    DrawFrame(f, rgba);
  }
  return true;
}

}  // namespace sky
