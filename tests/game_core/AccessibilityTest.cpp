// The comfort settings: reduced motion holds off every camera shake (one under way stops, new ones never
// start), and the colour-blind-safe palette recolours the hazards' and pick-ups' materials, copies made from a
// template included, and puts the authored colours back when it is turned off.
#include <gtest/gtest.h>

#include "game/core/AccessibilitySettings.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "platform/camera/CameraImpulseSource.h"
#include "platform/camera/CameraImpulseSystem.h"
#include "platform/camera/FollowCamera.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Material.h"
#include "platform/render/ColorUtility.h"
#include "platform/render/Renderer.h"
#include "tests/support/EngineFixture.h"

namespace skyvane::test {
namespace {

// Switches the comfort settings on a running engine and reads the outcome from a camera's position
// and from materials on scene renderers. For motion, a follow rig is kicked by impulse sources,
// and the shake is the gap between its real and its followed position. For colours, materials
// carry the names a palette asset lists, and the setting is turned on only once the renderers
// exist. Both choices are also looked up in the stored preferences.
class AccessibilityTest : public sky::test::EngineTest {
 protected:
  sky::FollowCamera* Rig() {
    sky::Transform* target = sky::GameObject::Create("Target")->transform();
    auto* rig = sky::GameObject::Create("Rig")->AddComponent<sky::FollowCamera>();
    rig->Follow = target;
    rig->followOffset = {0.0f, 2.0f, -6.0f};
    Step(2);
    return rig;
  }
  // Distance from the place following alone gives the camera, so zero means no shake whichever way
  // the impulse pushes.
  static float Shake(sky::FollowCamera* rig) { return (rig->transform()->position() - rig->followedPosition()).magnitude(); }
  // Each kick gets a source of its own and a one-second impulse, long enough to be still under way
  // when the next frame is measured.
  static void Kick() {
    auto* source = sky::GameObject::Create("Shaker")->AddComponent<sky::CameraImpulseSource>();
    source->impulseDuration = 1.0f;
    source->GenerateImpulse({0.5f, -0.4f, 0.0f});
  }
};

TEST_F(AccessibilityTest, ReducedMotionStopsAShakeUnderWayAndEveryLaterOne) {
  sky::FollowCamera* rig = Rig();
  Kick();
  Step();
  // Without this check the zero readings below would also pass on a rig that cannot shake at all.
  ASSERT_GT(Shake(rig), 0.05f) << "full motion shakes";

  AccessibilitySettings::SetReducedMotion(true);
  // The default passed here is 0, so a 1 can only come from a stored value.
  EXPECT_EQ(sky::PlayerPrefs::GetInt(GamePreferences::ReducedMotionKey, 0), 1);
  Step();
  EXPECT_FLOAT_EQ(Shake(rig), 0.0f) << "the shake under way ends at once";
  for (int i = 0; i < 3; ++i) {
    Kick();
    Step(5);
    EXPECT_FLOAT_EQ(Shake(rig), 0.0f) << "kick " << i;
  }

  // A game started later reads the stored choice.
  sky::CameraImpulseSystem::Get()->SetSuppressed(false);
  // Suppression was just lifted by hand while the stored choice is still on, so only a fresh read
  // of the preference can hold off the next kick.
  AccessibilitySettings::Apply();
  Kick();
  Step();
  EXPECT_FLOAT_EQ(Shake(rig), 0.0f);

  AccessibilitySettings::SetReducedMotion(false);
  Kick();
  Step();
  EXPECT_GT(Shake(rig), 0.05f) << "turning it off brings the shake back";
}

TEST_F(AccessibilityTest, TheSafePaletteRecoloursHazardsAndPickupsAndPutsThemBack) {
  WriteContent("resources/Safe Palette.json", R"({"type": "SafePalette", "swaps": [
      {"material": "hazard_red", "color": "#d55e00", "emission": "#ff6a00"},
      {"material": "pickup_green", "color": "#56b4e9", "emission": "#40b0ff"}]})");
  // The name matters as much as the colours: palette entries find their materials by it.
  auto material = [](const char* name, sky::Color color, sky::Color glow) {
    auto m = std::make_shared<sky::Material>(sky::Shader::Find("Standard"));
    m->set_name(name);
    m->SetColor(color);
    m->SetColor(sky::MaterialProps::EmissionColor, glow);
    return m;
  };
  const sky::Color red(0.78f, 0.12f, 0.14f, 1), green(0.18f, 0.88f, 0.38f, 1), steel(0.42f, 0.45f, 0.5f, 1);
  auto hazard = material("hazard_red", red, sky::Color(1, 0.1f, 0.15f, 1));
  // The authored glow is black although the palette lists an emission for this name, which sets up
  // the check that no glow is added.
  auto pickup = material("pickup_green", green, sky::Color(0, 0, 0, 1));
  auto metal = material("steel", steel, sky::Color(0, 0, 0, 1));
  sky::GameObject* blade = sky::GameObject::Create("Blade");
  blade->AddComponent<sky::MeshRenderer>()->set_sharedMaterials({hazard, metal});
  sky::GameObject* shield = sky::GameObject::Create("Shield");
  shield->AddComponent<sky::MeshRenderer>()->set_sharedMaterials({pickup});
  shield->SetActive(false);  // a pooled pick-up waiting for its turn

  AccessibilitySettings::SetSafePalette(true);
  EXPECT_EQ(sky::PlayerPrefs::GetInt(GamePreferences::SafePaletteKey, 0), 1);
  sky::Color expected;
  // Parsing the palette's own string avoids rounding by hand: d5 is 213 of 255, about 0.835 red.
  ASSERT_TRUE(sky::ColorUtility::TryParseHtmlString("#d55e00", expected));
  EXPECT_EQ(hazard->color(), expected);
  EXPECT_NE(hazard->GetColor(sky::MaterialProps::EmissionColor), sky::Color(1, 0.1f, 0.15f, 1)) << "its glow too";
  EXPECT_NE(pickup->color(), green) << "hidden objects are recoloured as well";
  EXPECT_EQ(pickup->GetColor(sky::MaterialProps::EmissionColor), sky::Color(0, 0, 0, 1)) << "no glow is added";
  EXPECT_EQ(metal->color(), steel) << "materials outside the palette keep their colour";
  sky::GameObject* copy = sky::Instantiate(blade);
  EXPECT_EQ(copy->GetComponent<sky::MeshRenderer>()->sharedMaterials()[0]->color(), expected);

  AccessibilitySettings::ApplyPalette(true);  // twice must not lose the authored colours
  AccessibilitySettings::SetSafePalette(false);
  // A second pass that took the current colour for the authored one would leave #d55e00 here.
  EXPECT_EQ(hazard->color(), red);
  EXPECT_EQ(hazard->GetColor(sky::MaterialProps::EmissionColor), sky::Color(1, 0.1f, 0.15f, 1));
  EXPECT_EQ(pickup->color(), green);
}

TEST_F(AccessibilityTest, WithoutAPaletteAssetTheColoursStayAndOneLineSaysWhy) {
  sky::LogCapture log;
  auto hazard = std::make_shared<sky::Material>(sky::Shader::Find("Standard"));
  hazard->set_name("hazard_red");
  hazard->SetColor(sky::Color(1, 0, 0, 1));
  sky::GameObject::Create("Blade")->AddComponent<sky::MeshRenderer>()->set_sharedMaterials({hazard});
  // No palette was written for this test, and the material bears a name the palette would list, so
  // the unchanged colour is down to the absent asset.
  AccessibilitySettings::SetSafePalette(true);
  EXPECT_EQ(hazard->color(), sky::Color(1, 0, 0, 1));
  EXPECT_EQ(log.Count("No \"Safe Palette\" asset"), 1);
}

}  // namespace
}  // namespace skyvane::test
