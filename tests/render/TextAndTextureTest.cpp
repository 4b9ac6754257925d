#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include "platform/core/Log.h"
#include "platform/render/Batch2D.h"
#include "platform/render/Font.h"
#include "platform/render/Texture.h"

namespace sky {
namespace {

TEST(Texture, PngRoundTripKeepsRowsTheRightWayUp) {
  Texture2D t(3, 2, Color::black());
  t.SetPixel(0, 1, Color::red());  // top-left in our bottom-up rows
  t.SetPixel(2, 0, Color(0, 0, 1, 0.5f));
  std::vector<uint8_t> png;
  ASSERT_TRUE(t.EncodeToPNG(png));
  // An image file is top row first: the red pixel must be the file's very first.
  int w, h, n;
  stbi_uc* raw = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 4);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw[0], 255);
  EXPECT_EQ(raw[1], 0);
  stbi_image_free(raw);

  Texture2D back;
  ASSERT_TRUE(back.LoadImage(png));
  EXPECT_EQ(back.width(), 3);
  EXPECT_EQ(back.height(), 2);
  EXPECT_EQ(back.GetPixel(0, 1), Color::red());
  EXPECT_NEAR(back.GetPixel(2, 0).a, 0.5f, 0.01f);
  EXPECT_EQ(back.GetPixel(1, 1), Color::black());
}

TEST(Texture, UndecodableBytesLeaveTheTextureAsItWas) {
  Texture2D t(1, 1, Color::green());
  uint64_t before = t.version();
  LogCapture log;
  const uint8_t junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
  EXPECT_FALSE(t.LoadImage(junk));
  EXPECT_EQ(t.width(), 1);
  EXPECT_EQ(t.GetPixel(0, 0), Color::green());
  EXPECT_EQ(t.version(), before);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
  EXPECT_FALSE(Texture2D::LoadFromFile("/nonexistent.png"));
}

// A JPEG (written with the encoder the tests already link) decodes to its size with its colours, top row first;
// a Huffman table listing more than 256 codes is refused (the single-header decoder the game used before wrote
// past the end of its table for it).
TEST(Texture, JpegDecodesAndDamagedJpegsAreRefused) {
  const int w = 16, h = 8;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = y < h / 2 ? 250 : 5;  // a red top half over a black bottom half
      p[1] = p[2] = 5;
    }
  std::vector<uint8_t> jpeg;
  ASSERT_NE(stbi_write_jpg_to_func([](void* out, void* data, int size) {
              auto* bytes = static_cast<uint8_t*>(data);
              static_cast<std::vector<uint8_t>*>(out)->insert(static_cast<std::vector<uint8_t>*>(out)->end(), bytes,
                                                              bytes + size);
            }, &jpeg, w, h, 3, rgb.data(), 95), 0);
  Texture2D t;
  ASSERT_TRUE(t.LoadImage(jpeg));
  EXPECT_EQ(t.width(), w);
  EXPECT_EQ(t.height(), h);
  EXPECT_GT(t.GetPixel(2, h - 2).r, 0.8f) << "the file's top row is our top row";
  EXPECT_LT(t.GetPixel(2, 1).r, 0.2f);

  size_t dht = 0;
  for (size_t i = 0; i + 1 < jpeg.size() && dht == 0; ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC4) dht = i;
  ASSERT_NE(dht, 0u);
  std::vector<uint8_t> tooManyCodes = jpeg;
  for (size_t k = 0; k < 16; ++k) tooManyCodes[dht + 5 + k] = 0xFF;  // 16 lengths of 255 codes each
  Texture2D kept(1, 1, Color::green());
  LogCapture log;
  EXPECT_FALSE(kept.LoadImage(tooManyCodes));
  EXPECT_EQ(kept.GetPixel(0, 0), Color::green());
  EXPECT_TRUE(log.Contains("damaged JPEG")) << ::testing::PrintToString(log.Texts());
}

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font = Font::Default();
    if (!font) GTEST_SKIP() << "DejaVu Sans is not installed";
  }
  FontPtr font;
};

TEST_F(FontTest, MeasuringAgreesWithGlyphMetricsAndScalesWithSize) {
  float w = font->MeasureWidth("AV", 20);
  EXPECT_FLOAT_EQ(w, font->Advance('A', 20) + font->Kerning('A', 'V', 20) + font->Advance('V', 20));
  EXPECT_NEAR(font->MeasureWidth("Skyvane", 40), 2 * font->MeasureWidth("Skyvane", 20), 1e-3f);
  EXPECT_EQ(font->MeasureWidth("", 20), 0.0f);
  // A second line adds one line height; the width is the widest line's.
  Vector2 one = font->MeasureText("Score", 24), two = font->MeasureText("Score\nHigh score", 24);
  EXPECT_NEAR(two.y - one.y, font->LineHeight(24), 1e-3f);
  EXPECT_FLOAT_EQ(two.x, font->MeasureWidth("High score", 24));
  // Bytes that are not UTF-8 measure as the replacement mark instead of running off the string.
  EXPECT_GT(font->MeasureWidth("\xff\xfe", 20), 0.0f);
}

TEST_F(FontTest, WrapBreaksAtSpacesAndNewlines) {
  std::string text = "tap to fly\nhold to boost";
  float limit = std::max(font->MeasureWidth("tap to", 20), font->MeasureWidth("hold to", 20)) + 1;
  auto lines = font->WrapLines(text, 20, limit);
  std::vector<std::string> got;
  for (auto [b, e] : lines) got.push_back(text.substr(b, e - b));
  EXPECT_EQ(got, (std::vector<std::string>{"tap to", "fly", "hold to", "boost"}));
  for (const std::string& l : got) EXPECT_LE(font->MeasureWidth(l, 20), limit);
  // A word longer than the limit gets a line to itself rather than being lost.
  auto single = font->WrapLines("unbreakable", 20, 5);
  ASSERT_EQ(single.size(), 1u);
}

TEST_F(FontTest, TextBecomesOneQuadPerVisibleGlyphInOneDrawCommand) {
  Batch2D batch;
  batch.Begin(640, 360);
  batch.DrawText(*font, 18, "Hi there", {10, 300}, Color::white());
  EXPECT_EQ(batch.vertices().size(), 7u * 4);  // the space has no quad
  ASSERT_EQ(batch.commands().size(), 1u);
  const FontAtlas& atlas = font->AtlasFor(18);
  EXPECT_EQ(batch.commands()[0].texture, atlas.texture().get());
  // Glyphs sit below the top edge and the 'H' starts at the pen position.
  float top = 0, left = 1e9f;
  for (const Vertex2D& v : batch.vertices()) {
    top = std::max(top, v.y);
    left = std::min(left, v.x);
  }
  EXPECT_LE(top, 300.0f + 0.5f);
  EXPECT_NEAR(left, 10.0f, 3.0f);
  const FontAtlas::Glyph& g = atlas.Find('H');
  EXPECT_GT(g.x1 - g.x0, 0);
  EXPECT_GT(g.v1, g.v0);
}

TEST(Batch2D, QuadsMergeByTextureAndClipAndNestedClipsIntersect) {
  Texture2D a(1, 1), b(1, 1);
  Batch2D batch;
  batch.Begin(100, 100);
  batch.DrawQuad({0, 0, 10, 10}, Color::red(), &a);
  batch.DrawQuad({10, 0, 10, 10}, Color::red(), &a);
  batch.DrawQuad({20, 0, 10, 10}, Color::red(), &b);
  batch.PushClip({0, 0, 50, 50});
  batch.PushClip({25, 25, 50, 50});
  batch.DrawQuad({0, 0, 10, 10}, Color::white(), &b);
  batch.PopClip();
  batch.PushClip({60, 60, 10, 10});  // inside nothing of the outer clip: drawn quads vanish
  batch.DrawQuad({60, 60, 5, 5}, Color::white());
  batch.PopClip();
  batch.PopClip();
  batch.DrawQuad({0, 0, 5, 5}, Color::white());  // untextured: the white texture, no clip
  const auto& cmds = batch.commands();
  ASSERT_EQ(cmds.size(), 4u);
  EXPECT_EQ(cmds[0].indexCount, 12u);
  EXPECT_EQ(cmds[1].texture, &b);
  EXPECT_LT(cmds[1].clip.width, 0);
  EXPECT_EQ(cmds[2].clip.x, 25);
  EXPECT_EQ(cmds[2].clip.width, 25);
  EXPECT_EQ(cmds[3].texture, Texture2D::whiteTexture().get());
  EXPECT_LT(cmds[3].clip.width, 0);
  EXPECT_EQ(batch.vertices().size(), 5u * 4);
  LogCapture log;
  batch.PopClip();
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
}

}  // namespace
}  // namespace sky
