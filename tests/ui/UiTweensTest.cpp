// Tween shortcuts on interface elements and the prepared tween kinds the UI supplies, stepped by the engine.
#include "UiTestSupport.h"
#include "platform/tween/Tweening.h"

namespace sky {
namespace {

class UiTweensTest : public test::UiTest {
 protected:
  ~UiTweensTest() override { DOTween::KillAll(); }
};

TEST_F(UiTweensTest, ShortcutsAnimateFadesFillsColoursAndAnchoredPositions) {
  GameObject* canvas = MakeCanvas();
  Image* bar = MakeImage("bar", canvas);
  bar->type = Image::Type::Filled;
  auto* group = canvas->AddComponent<CanvasGroup>();
  group->set_alpha(0);
  RectTransform* card = Rt(MakeRect("card", canvas, {400, 30}));
  Step();

  DOFade(group, 1, 1).SetEase(Ease::Linear);
  DOFillAmount(bar, 0, 2).SetEase(Ease::Linear);
  DOColor(bar, Color(1, 0, 0, 1), 1).SetEase(Ease::Linear);
  DOAnchorPosX(card, -400, 1).SetEase(Ease::Linear);
  Step(30);  // half a second
  EXPECT_NEAR(group->alpha(), 0.5f, 0.02f);
  EXPECT_NEAR(bar->fillAmount(), 0.75f, 0.02f);
  EXPECT_NEAR(bar->color().g, 0.5f, 0.02f);
  EXPECT_NEAR(card->anchoredPosition().x, 0, 15);
  EXPECT_FLOAT_EQ(card->anchoredPosition().y, 30);  // the other axis is left alone

  // Killing by element stops its tweens where they are; a y tween runs beside an x tween.
  EXPECT_EQ(DOKill(bar), 2);
  float fill = bar->fillAmount();
  DOAnchorPosY(card, 130, 0.5f).SetEase(Ease::Linear);
  Step(60);
  EXPECT_FLOAT_EQ(bar->fillAmount(), fill);
  EXPECT_FLOAT_EQ(group->alpha(), 1);
  EXPECT_NEAR(card->anchoredPosition().x, -400, 1e-3f);
  EXPECT_NEAR(card->anchoredPosition().y, 130, 1e-3f);

  // A fade of a text's own colour, and a null element.
  auto* label = MakeRect("label", canvas)->AddComponent<Text>();
  DOFade(label, 0, 0.5f);
  Step(40);
  EXPECT_FLOAT_EQ(label->color().a, 0);
  EXPECT_FALSE(DOFade(static_cast<CanvasGroup*>(nullptr), 1, 1).IsActive());
  EXPECT_TRUE(log.Contains("DOFade: the element is null; no tween made"));
}

TEST_F(UiTweensTest, PreparedTweensOfInterfaceKindsPlayOnTheirObject) {
  GameObject* canvas = MakeCanvas();
  Image* popup = MakeImage("popup", canvas);
  popup->gameObject()->AddComponent<CanvasGroup>()->set_alpha(0);
  auto* fade = popup->gameObject()->AddComponent<TweenAnimation>();
  fade->animationType = TweenAnimationType::Fade;
  fade->endValueFloat = 1;
  fade->duration = 0.35f;
  auto* slide = popup->gameObject()->AddComponent<TweenAnimation>();
  slide->animationType = TweenAnimationType::AnchorPos;
  slide->endValueV2 = {42, 0};
  slide->duration = 0.35f;
  Image* bar = MakeImage("bar", canvas);
  auto* drain = bar->gameObject()->AddComponent<TweenAnimation>();
  drain->animationType = TweenAnimationType::Fill;
  drain->endValueFloat = 0.25f;
  drain->duration = 0.2f;
  auto* tint = bar->gameObject()->AddComponent<TweenAnimation>();
  tint->animationType = TweenAnimationType::Color;
  tint->endValueColor = Color::blue();
  tint->duration = 0.2f;
  Step(40);
  EXPECT_FLOAT_EQ(popup->GetComponent<CanvasGroup>()->alpha(), 1);
  EXPECT_TRUE(test::Near(Rt(popup)->anchoredPosition(), {42, 0}));
  EXPECT_FLOAT_EQ(bar->fillAmount(), 0.25f);
  EXPECT_EQ(bar->color(), Color::blue());

  // A fill on an object without an image says so and plays nothing.
  auto* wrong = MakeRect("empty", canvas)->AddComponent<TweenAnimation>();
  wrong->animationType = TweenAnimationType::Fill;
  Step();
  EXPECT_TRUE(log.Contains("TweenAnimation on 'empty': a fill needs an Image"));
}

}  // namespace
}  // namespace sky
