/*
 * Resolves the canvas a graphic belongs to and runs its tint fades. CrossFadeColor either sets the
 * tint at once or puts the graphic on a per-engine list, which StepFades advances until each fade
 * ends. The list holds raw pointers and fading_ mirrors membership, so the destructor and
 * OnDisable both go through StopFade.
 */
#include "platform/ui/Graphic.h"

#include <algorithm>

#include "platform/core/EngineLocal.h"
#include "platform/core/Event.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiComponentKinds.h"

namespace sky {

namespace {
EngineLocal<std::vector<Graphic*>> g_fading;
std::vector<Graphic*>& Fading() { return g_fading.Get(); }
}  // namespace

Graphic::~Graphic() { StopFade(); }

Canvas* Graphic::canvas() const {
  for (Transform* t = transform(); t; t = t->parent()) {
    auto* c = FindUiComponent<Canvas>(t->gameObject(), kUiCanvas);
    if (c && c->isActiveAndEnabled()) return c;
  }
  return nullptr;
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) {
  if (!useRGB && !useAlpha) return;
  // Starting from the current tint means channels not asked for keep the value they have now, even
  // in the middle of another fade.
  Color to = tint_;
  if (useRGB) {
    to.r = target.r;
    to.g = target.g;
    to.b = target.b;
  }
  if (useAlpha) to.a = target.a;
  if (duration <= 0 || !isActiveAndEnabled()) {
    StopFade();
    tint_ = to;
    return;
  }
  // Asking again for the colour already being faded to keeps the running clock and duration, so
  // repeated calls cannot hold a fade at its start.
  if (fading_ && fadeTo_ == to) return;
  if (!fading_ && tint_ == to) return;
  fadeFrom_ = tint_;
  fadeTo_ = to;
  fadeTime_ = 0;
  fadeDuration_ = duration;
  fadeUnscaled_ = ignoreTimeScale;
  if (!fading_) Fading().push_back(this);
  fading_ = true;
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
  CrossFadeColor(Color(1, 1, 1, alpha), duration, ignoreTimeScale, true, false);
}

void Graphic::StopFade() {
  if (!fading_) return;
  fading_ = false;
  auto& list = Fading();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Graphic::StepFades(float deltaTime, float unscaledDeltaTime) {
  auto& list = Fading();
  for (size_t i = 0; i < list.size();) {
    Graphic* g = list[i];
    g->fadeTime_ += g->fadeUnscaled_ ? unscaledDeltaTime : deltaTime;
    float t = g->fadeDuration_ > 0 ? g->fadeTime_ / g->fadeDuration_ : 1.0f;
    g->tint_ = Color::Lerp(g->fadeFrom_, g->fadeTo_, t);
    if (t >= 1.0f) {
      g->fading_ = false;
      // The last entry fills the gap and i stays put, so the moved graphic still gets its step
      // this frame.
      list[i] = list.back();
      list.pop_back();
    } else {
      ++i;
    }
  }
}

void Graphic::OnDisable() {
  // A fade cut short lands on its end, so the element shows its final state when it comes back.
  if (fading_) {
    tint_ = fadeTo_;
    StopFade();
  }
}

void Graphic::Fields(FieldVisitor& v) {
  v("color", color_);
  v("raycastTarget", raycastTarget);
}

}  // namespace sky
