/*
 * Parses HTML colour strings into Color values and back, then checks what a Material reports for
 * its colours, emission, keywords, texture placement, copies and draw mode. A material is built on
 * a shader looked up by name, and that shader decides its blending, lighting and default queue.
 * Emission is worked out from several properties together, so the order of the setters and checks
 * matters in that test. Each test makes its own materials; only the shaders behind them are
 * shared.
 */
#include <gtest/gtest.h>

#include "platform/render/ColorUtility.h"
#include "platform/render/Material.h"

namespace sky {
namespace {

TEST(ColorUtility, ParsesHtmlColours) {
  struct Case {
    const char* text;
    int r, g, b, a;
  };
  // Short forms double each digit: #F80 is FF 88 00, so 255, 136, 0, and a fourth digit 8 becomes
  // an alpha of 136. Without alpha digits the colour is opaque. Names match in any case.
  const Case cases[] = {
      {"#FFA51B", 255, 165, 27, 255}, {"#BF1800", 191, 24, 0, 255}, {"#54FFFF", 84, 255, 255, 255},
      {"#ffa51b80", 255, 165, 27, 128}, {"#F80", 255, 136, 0, 255}, {"#F808", 255, 136, 0, 136},
      {"red", 255, 0, 0, 255},          {"Orange", 255, 165, 0, 255},
  };
  for (const Case& c : cases) {
    Color col;
    ASSERT_TRUE(ColorUtility::TryParseHtmlString(c.text, col)) << c.text;
    EXPECT_EQ(col, Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f)) << c.text;
  }
}

TEST(ColorUtility, RejectsMalformedStringsAndLeavesTheColourAlone) {
  // Five, seven and nine digits are neither short nor full forms. "reddish" begins with a known
  // name, and the last entry has a leading space, so the whole string has to match.
  for (const char* bad : {"", "#", "FFA51B", "#FFA51", "#GGGGGG", "#FFA51B0", "#FFA51B800", "reddish", " #FFF"}) {
    // Four distinct values, so a write to a single channel before the refusal would show.
    Color col(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_FALSE(ColorUtility::TryParseHtmlString(bad, col)) << bad;
    EXPECT_EQ(col, Color(0.1f, 0.2f, 0.3f, 0.4f)) << bad;
  }
  Color c;
  ASSERT_TRUE(ColorUtility::TryParseHtmlString("#54FFFF", c));
  // The text comes back without the '#', which the parser requires, so it must be added before
  // parsing again.
  EXPECT_EQ(ColorUtility::ToHtmlStringRGB(c), "54FFFF");
  EXPECT_EQ(ColorUtility::ToHtmlStringRGBA(c), "54FFFFFF");
}

TEST(Material, PropertiesDefaultsAndEmission) {
  Material m(Shader::Find("Avatar/Lit"));
  EXPECT_EQ(m.color(), Color::white());  // an unset main colour does not tint
  EXPECT_EQ(m.GetColor("EmissionColor"), Color::black());
  EXPECT_EQ(m.emission(), Color::black());
  // The name is matched as spelled, so code that sets or reads this property must use the same
  // letters.
  EXPECT_FALSE(m.HasProperty("_EmissionIntencity"));

  m.SetFloat("_EmissionIntencity", 3);
  Color orange;
  ASSERT_TRUE(ColorUtility::TryParseHtmlString("#FFA51B", orange));
  m.SetColor("EmissionColor", orange);
  EXPECT_TRUE(m.HasProperty("_EmissionIntencity"));
  EXPECT_FLOAT_EQ(m.GetFloat("_EmissionIntencity"), 3.0f);
  // The intensity multiplies the colour without clamping: red becomes 3 and green about 1.94,
  // while alpha stays 1.
  EXPECT_EQ(m.emission(), Color(orange.r * 3, orange.g * 3, orange.b * 3, 1));

  // The standard emission colour only counts while its keyword is on.
  Material std(Shader::Find("Standard"));
  std.SetColor("_EmissionColor", Color(0, 0.5f, 0));
  EXPECT_EQ(std.emission(), Color::black());
  std.EnableKeyword("_EMISSION");
  // Enabling twice stores the keyword once, so a single disable is enough to remove it.
  std.EnableKeyword("_EMISSION");
  EXPECT_EQ(std.shaderKeywords().size(), 1u);
  EXPECT_EQ(std.emission(), Color(0, 0.5f, 0, 1));
  std.DisableKeyword("_EMISSION");
  EXPECT_FALSE(std.IsKeywordEnabled("_EMISSION"));
  EXPECT_EQ(std.emission(), Color::black());

  m.SetMainTextureScale({4, 1});
  m.SetMainTextureOffset({-0.25f, 0});
  EXPECT_EQ(m.mainTextureScale(), Vector2(4, 1));
  EXPECT_EQ(m.mainTextureOffset(), Vector2(-0.25f, 0));
  // A texture slot that was never set reports a scale of 1, not 0.
  EXPECT_EQ(m.GetTextureScale("_DetailTex"), Vector2(1, 1));
}

TEST(Material, ACopyIsIndependentOfItsOriginal) {
  auto shared = std::make_shared<Material>(Shader::Find("Standard"));
  shared->SetColor(Color::red());
  shared->EnableKeyword("_EMISSION");
  auto tex = std::make_shared<Texture2D>(2, 2);
  shared->SetMainTexture(tex);

  Material copy(*shared);
  // The copy takes over colour, keywords and texture but gets an id of its own.
  EXPECT_NE(copy.instanceId(), shared->instanceId());
  EXPECT_EQ(copy.color(), Color::red());
  EXPECT_TRUE(copy.IsKeywordEnabled("_EMISSION"));
  // The same texture object, not a duplicate: changing its pixels would show in both materials.
  EXPECT_EQ(copy.mainTexture(), tex);

  copy.SetColor(Color::green());
  copy.SetMainTextureOffset({0.5f, 0});
  EXPECT_EQ(shared->color(), Color::red());
  EXPECT_EQ(shared->mainTextureOffset(), Vector2(0, 0));
}

TEST(Material, QueueAndBlendFollowTheShaderName) {
  struct Case {
    const char* shader;
    bool transparent;
    BlendMode blend;
    LightingModel lighting;
  };
  const Case cases[] = {
      {"Standard", false, BlendMode::Opaque, LightingModel::Lit},
      {"Unlit/Color", false, BlendMode::Opaque, LightingModel::Unlit},
      {"Unlit/Transparent", true, BlendMode::Alpha, LightingModel::Unlit},
      {"Particles/Additive", true, BlendMode::Additive, LightingModel::Unlit},
      {"Sprites/Default", true, BlendMode::Alpha, LightingModel::Unlit},
  };
  for (const Case& c : cases) {
    Material m(Shader::Find(c.shader));
    EXPECT_EQ(m.isTransparent(), c.transparent) << c.shader;
    EXPECT_EQ(m.blend(), c.blend) << c.shader;
    EXPECT_EQ(m.shader()->lighting(), c.lighting) << c.shader;
  }
  Material forced(Shader::Find("Standard"));
  // An explicit queue overrides the one the shader gives, so even an opaque shader then counts as
  // transparent.
  forced.SetRenderQueue(RenderQueue::Transparent);
  EXPECT_TRUE(forced.isTransparent());
  // Both lookups return the same shader object.
  EXPECT_EQ(Shader::Find("Standard"), Shader::Find("Standard"));
}

}  // namespace
}  // namespace sky
