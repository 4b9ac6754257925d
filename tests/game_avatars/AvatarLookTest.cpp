// How an avatar looks: the glow its bundle's file name gives its materials, and the stat bars its code gives
// the selection panel.
#include <gtest/gtest.h>

#include "game/avatars/AvatarDressing.h"
#include "game/avatars/NFTSelectionUIController.h"
#include "platform/render/Material.h"
#include "platform/ui/Image.h"
#include "tests/support/EngineFixture.h"

namespace skyvane {
namespace {

// Each case dresses a fresh material, so no glow carries over from the case before. The name is
// matched exactly, capitals included: "AVTR_PNT" keeps the earlier colour although "avtr_pnt" is
// in the table. The strength of 3 is expected in all cases, so a name outside the table still
// changes the material.
TEST(AvatarDressingTest, TheFileNamePicksTheGlowAndEveryMaterialGetsItsStrength) {
  struct Case {
    const char* file;
    sky::Color expected;  // the colour before dressing when the name is not in the table
  };
  // Differs from the table's colours in red, green and blue, so an untouched glow can't pass for a
  // set one. Its alpha is 1 like theirs, which lets one alpha check serve all the cases.
  const sky::Color before(0.1f, 0.2f, 0.3f, 1.0f);
  const Case cases[] = {{"avtr_base", sky::Color(1.0f, 165 / 255.0f, 27 / 255.0f, 1.0f)},
                        {"avtr_pnt", sky::Color(191 / 255.0f, 24 / 255.0f, 0.0f, 1.0f)},
                        {"avtr_ptg", sky::Color(84 / 255.0f, 1.0f, 1.0f, 1.0f)},
                        {"avtr_other", before},
                        {"AVTR_PNT", before}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    sky::Material material;
    material.SetColor(sky::MaterialProps::EmissionColor, before);
    AvatarDressing::DressMaterial(material, c.file, nullptr);
    const sky::Color got = material.GetColor(sky::MaterialProps::EmissionColor);
    // The tolerance is finer than one step of an 8-bit channel (1/255, about 0.0039), so a table
    // value off by one, say 164 for 165, fails.
    EXPECT_NEAR(got.r, c.expected.r, 1e-3f);
    EXPECT_NEAR(got.g, c.expected.g, 1e-3f);
    EXPECT_NEAR(got.b, c.expected.b, 1e-3f);
    EXPECT_FLOAT_EQ(got.a, 1.0f);
    EXPECT_FLOAT_EQ(material.GetFloat(sky::MaterialProps::EmissionIntensity), 3.0f);
  }
}

class StatBarsTest : public sky::test::EngineTest {};

// One panel serves all the cases, so the bars carry over from one to the next; that is what lets
// NOBODY show that an unknown code writes nothing.
TEST_F(StatBarsTest, TheCodePicksTheBarsAndAnUnknownCodeLeavesThem) {
  auto* root = sky::GameObject::Create("Panel");
  auto* panel = root->AddComponent<NFTSelectionUIController>();
  sky::Image* bars[4];
  // A reference to the pointer, so that the assignment fills the array and not a copy.
  for (sky::Image*& bar : bars) {
    bar = sky::GameObject::CreateWithTransform("Bar", sky::ComponentTypeOf<sky::RectTransform>())->AddComponent<sky::Image>();
  }
  panel->healthVal = bars[0];
  panel->speedVal = bars[1];
  panel->powerVal = bars[2];
  panel->strengthVal = bars[3];
  auto* turntable = sky::GameObject::Create("Turntable");
  panel->characterRootObject = turntable;
  struct Case {
    const char* code;
    float health, speed, power, strength;
  };
  // In order: an unknown code after QUILLO keeps QUILLO's bars.
  const Case cases[] = {{"MORVANT", 0.5f, 0.6f, 0.5f, 0.6f},
                        {"QUILLO", 0.6f, 0.5f, 0.6f, 0.5f},
                        {"NOBODY", 0.6f, 0.5f, 0.6f, 0.5f},
                        {"ZOLI", 0.6f, 0.6f, 0.5f, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Turned away again before each case; otherwise the 180 degrees left by the first case would
    // satisfy the check in the later ones.
    turntable->transform()->set_localEulerAngles(sky::Vector3(0, 30, 0));
    KestrixInventoryResponse avatar;
    avatar.code = c.code;
    panel->SetUIFromModel(avatar);
    EXPECT_FLOAT_EQ(bars[0]->fillAmount(), c.health);
    EXPECT_FLOAT_EQ(bars[1]->fillAmount(), c.speed);
    EXPECT_FLOAT_EQ(bars[2]->fillAmount(), c.power);
    EXPECT_FLOAT_EQ(bars[3]->fillAmount(), c.strength);
    EXPECT_NEAR(turntable->transform()->localEulerAngles().y, 180.0f, 1e-3f) << "the avatar faces the player";
  }
}

}  // namespace
}  // namespace skyvane
