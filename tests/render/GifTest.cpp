// The GIF decoder on pictures described in the test and written by giflib's encoder: what each frame shows
// once composed (offsets, transparency, disposal, interlacing), and the files it refuses before allocating
// for them (truncated, huge, too many frames, not a GIF).
#include <gtest/gtest.h>

#include <functional>

#include "platform/render/GifDecoder.h"
#include "tests/support/GifWriter.h"

namespace sky {
namespace {

using test::GifSpec;
using test::SolidGifFrame;
using test::WriteGif;

// Palette: 0 black, 1 red, 2 green, 3 blue.
GifSpec FourColours(int w, int h) {
  // The order of the palette matters: the last argument of SolidGifFrame is an index into it, and
  // the rows expected below are written with the matching letters of PixelAt.
  GifSpec s;
  s.width = w;
  s.height = h;
  s.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  return s;
}

// "r", "g", "b", "k" (black) or "." (transparent) for the canvas pixel.
char PixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y) {
  // Four bytes per pixel, rows from the top. The cast comes before the multiplication so that the
  // offset is worked out in size_t.
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  // Alpha is tested first, so a transparent pixel reads as '.' whatever colour its other bytes
  // hold.
  if (p[3] == 0) return '.';
  if (p[0] == 255 && p[1] == 0 && p[2] == 0) return 'r';
  if (p[0] == 0 && p[1] == 255 && p[2] == 0) return 'g';
  if (p[0] == 0 && p[1] == 0 && p[2] == 255) return 'b';
  if (p[0] == 0 && p[1] == 0 && p[2] == 0) return 'k';
  // No expected row contains '?', so a blended or wrongly decoded colour makes the comparison
  // fail.
  return '?';
}

// The canvas of one frame as rows of PixelAt letters, top row first.
std::vector<std::string> Rows(const GifAnimation& gif, int frame) {
  std::vector<uint8_t> rgba;
  // EXPECT rather than ASSERT, because gtest's fatal macros can only be used in functions that
  // return void.
  EXPECT_TRUE(gif.ComposeFrame(frame, rgba));
  std::vector<std::string> rows;
  for (int y = 0; y < gif.height(); ++y) {
    std::string row;
    for (int x = 0; x < gif.width(); ++x) row += PixelAt(rgba, gif.width(), x, y);
    rows.push_back(row);
  }
  return rows;
}

// The bytes come from a function, so each file is built inside the loop, under the trace that
// names its case.
struct DecodeCase {
  const char* name;
  std::function<std::vector<uint8_t>()> bytes;
  // Also picks the frame to compare: 1 gives frame 0, 2 and 3 give frame 1, 4 gives frame 2.
  int frames;
  // Rows of the middle frame (frames / 2), as a profile picture shows it.
  std::vector<std::string> middle;
};

TEST(GifDecoder, FramesComposeAsBrowsersShowThem) {
  const std::vector<DecodeCase> cases = {
      {"a single frame is its own middle",
       [] {
         GifSpec s = FourColours(3, 2);
         s.frames.push_back(SolidGifFrame(0, 0, 3, 2, 1));
         // Index 4 in rows of three is x 1, y 1: the blue in the middle of the second row.
         s.frames[0].indices[4] = 3;
         return WriteGif(s);
       },
       1, {"rrr", "rbr"}},
      {"three frames show the second",
       [] {
         GifSpec s = FourColours(2, 2);
         // 3 / 2 is 1, the green frame.
         for (uint8_t c : {1, 2, 3}) s.frames.push_back(SolidGifFrame(0, 0, 2, 2, c));
         return WriteGif(s);
       },
       3, {"gg", "gg"}},
      {"four frames show the third; a smaller frame draws over what is kept",
       [] {
         // Red fills the canvas, green lands on (1,1), blue takes the column x = 2. The black
         // fourth frame only raises the count so that 4 / 2 picks the third; composing one frame
         // too many would show black everywhere.
         GifSpec s = FourColours(3, 3);
         s.frames.push_back(SolidGifFrame(0, 0, 3, 3, 1));
         s.frames.push_back(SolidGifFrame(1, 1, 1, 1, 2));
         s.frames.push_back(SolidGifFrame(2, 0, 1, 3, 3));
         s.frames.push_back(SolidGifFrame(0, 0, 3, 3, 0));
         return WriteGif(s);
       },
       4, {"rrb", "rgb", "rrb"}},
      {"the transparent index leaves the canvas as it was",
       [] {
         GifSpec s = FourColours(2, 1);
         s.frames.push_back(SolidGifFrame(0, 0, 2, 1, 1));
         s.frames.push_back(SolidGifFrame(0, 0, 2, 1, 2));
         // Index 3 is blue in the palette, but this frame declares it transparent, so the left
         // pixel keeps the red of frame 0 and only the right one turns green.
         s.frames[1].indices[0] = 3;
         s.frames[1].transparent = 3;
         return WriteGif(s);
       },
       2, {"rg"}},
      {"background disposal clears the frame's rectangle before the next",
       [] {
         GifSpec s = FourColours(2, 1);
         s.frames.push_back(SolidGifFrame(0, 0, 2, 1, 1));
         // Disposal 2 takes effect once the frame has been shown: both red pixels become
         // transparent, then the green one is drawn at x = 1.
         s.frames[0].disposal = 2;
         s.frames.push_back(SolidGifFrame(1, 0, 1, 1, 2));
         return WriteGif(s);
       },
       2, {".g"}},
      {"previous disposal restores the canvas from before the frame",
       [] {
         GifSpec s = FourColours(2, 1);
         s.frames.push_back(SolidGifFrame(0, 0, 2, 1, 1));
         s.frames.push_back(SolidGifFrame(0, 0, 1, 1, 3));
         // Blue covers the left pixel in frame 1 and is undone before frame 2, which gives "rg";
         // if it were kept, the result would be "bg". The last frame only makes the third one the
         // middle.
         s.frames[1].disposal = 3;
         s.frames.push_back(SolidGifFrame(1, 0, 1, 1, 2));
         s.frames.push_back(SolidGifFrame(0, 0, 2, 1, 0));
         return WriteGif(s);
       },
       4, {"rg"}},
      {"an interlaced frame comes out in row order",
       [] {
         GifSpec s = FourColours(1, 9);
         test::GifSpecFrame f = SolidGifFrame(0, 0, 1, 9, 0);
         // The indices are given in display order, with neighbouring rows different. Interlaced
         // files store nine rows as 0, 8, 4, 2, 6, 1, 3, 5, 7, so a decoder that took them as they
         // come would show r, b, g and so on.
         for (int y = 0; y < 9; ++y) f.indices[y] = static_cast<uint8_t>(1 + y % 3);
         f.interlace = true;
         s.frames.push_back(f);
         return WriteGif(s);
       },
       1, {"r", "g", "b", "r", "g", "b", "r", "g", "b"}},
      {"a frame reaching past the canvas is clipped",
       [] {
         GifSpec s = FourColours(2, 2);
         // The 4x4 frame starts at (1,1) on a 2x2 canvas, so one pixel overlaps; the other three
         // were never drawn and stay transparent.
         s.frames.push_back(SolidGifFrame(1, 1, 4, 4, 3));
         return WriteGif(s);
       },
       1, {"..", ".b"}},
      {"a file without its closing byte keeps its whole frames",
       [] {
         GifSpec s = FourColours(1, 1);
         s.frames.push_back(SolidGifFrame(0, 0, 1, 1, 2));
         std::vector<uint8_t> b = WriteGif(s);
         // Every frame is complete here, so the file still decodes, unlike the one cut inside a
         // frame in the refusal test below.
         b.pop_back();
         return b;
       },
       1, {"g"}},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    GifAnimation gif;
    std::string error;
    // Fatal, since the frame count and the rows mean nothing after a failed decode.
    ASSERT_TRUE(gif.Decode(c.bytes(), error)) << error;
    ASSERT_EQ(gif.frameCount(), c.frames);
    EXPECT_EQ(Rows(gif, gif.frameCount() / 2), c.middle);
  }
}

TEST(GifDecoder, DelaysAndTheLoopCountAreRead) {
  GifSpec s = FourColours(1, 1);
  s.loopCount = 0;
  s.frames.push_back(SolidGifFrame(0, 0, 1, 1, 1));
  s.frames.push_back(SolidGifFrame(0, 0, 1, 1, 2));
  // GIF delays are in hundredths of a second, so 25 must come out as 250 ms. Frame 0 keeps the
  // delay that the test writer gives it, expected as 100 ms.
  s.frames[1].delayCentiseconds = 25;
  GifAnimation gif;
  std::string error;
  ASSERT_TRUE(gif.Decode(WriteGif(s), error)) << error;
  EXPECT_EQ(gif.loopCount(), 0);
  EXPECT_EQ(gif.frame(0).delayMs, 100);
  EXPECT_EQ(gif.frame(1).delayMs, 250);
  std::vector<uint8_t> rgba;
  // One past the last frame and one below the first: both are refused, not clamped to a valid
  // frame.
  EXPECT_FALSE(gif.ComposeFrame(2, rgba));
  EXPECT_FALSE(gif.ComposeFrame(-1, rgba));

  // The same object decodes a second file, so the loop count of 0 from the first must not linger.
  s.loopCount = -1;
  ASSERT_TRUE(gif.Decode(WriteGif(s), error));
  EXPECT_EQ(gif.loopCount(), -1);
}

// Empty limits in a case mean the defaults of GifLimits; the cases that set one field leave the
// others at their defaults.
struct RefusalCase {
  const char* name;
  std::function<std::vector<uint8_t>()> bytes;
  GifLimits limits;
  const char* reason;  // part of the error text
};

TEST(GifDecoder, BrokenAndOversizedFilesAreRefusedWithAReason) {
  const auto threeFrames = [] {
    // Three frames of 256 pixels make 768, which is over the 600 byte limit used below even at one
    // byte per pixel.
    GifSpec s = FourColours(16, 16);
    for (uint8_t c : {1, 2, 3}) s.frames.push_back(SolidGifFrame(0, 0, 16, 16, c));
    // Pixel 0 keeps its value c, since c % 4 is c, and so still seeds the rest of the frame. For c
    // = 1 the pixels run 1, 0, 3, 2 and repeat.
    for (auto& f : s.frames)
      for (size_t i = 0; i < f.indices.size(); ++i) f.indices[i] = static_cast<uint8_t>((i * 7 + f.indices[0]) % 4);
    return WriteGif(s);
  };
  const std::vector<RefusalCase> cases = {
      {"empty bytes", [] { return std::vector<uint8_t>(); }, {}, "not a GIF"},
      {"a PNG", [] { return std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}; }, {}, "not a GIF"},
      {"only the signature", [] { return std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a'}; }, {}, "not a readable GIF"},
      {"truncated inside the second frame",
       [&] {
         std::vector<uint8_t> b = threeFrames();
         // The three frames have the same size, so half of the file ends within the second, after
         // one whole frame.
         b.resize(b.size() * 1 / 2);
         return b;
       },
       {}, "ends inside frame"},
      {"huge logical screen",
       [] {
         // The only frame is a single pixel, so the size of the screen alone has to cause the
         // refusal.
         GifSpec s = FourColours(60000, 50000);
         s.frames.push_back(SolidGifFrame(0, 0, 1, 1, 1));
         return WriteGif(s);
       },
       {}, "60000x50000 GIF is larger than 1024"},
      {"a frame larger than the limit on a small screen",
       [] {
         GifSpec s = FourColours(8, 8);
         // The other way round: the screen is small and the frame's own width is over the limit.
         s.frames.push_back(SolidGifFrame(0, 0, 2000, 1, 1));
         return WriteGif(s);
       },
       {}, "frame 0 (2000x1) is larger"},
      {"more frames than allowed", threeFrames, {.maxFrames = 2}, "more than 2 frames"},
      {"more pixel data than allowed", threeFrames, {.maxPixelBytes = 600}, "bytes of pixels"},
      {"no frame at all",
       [] {
         GifSpec s = FourColours(4, 4);
         return WriteGif(s);
       },
       {}, "no frame"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    GifAnimation gif;
    std::string error;
    EXPECT_FALSE(gif.Decode(c.bytes(), error, c.limits));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // A refused file leaves the animation empty, even when whole frames came before the fault.
    EXPECT_EQ(gif.frameCount(), 0);
    EXPECT_EQ(gif.width(), 0);
  }
}

}  // namespace
}  // namespace sky
