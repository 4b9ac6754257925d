// The base of everything a canvas draws (images, raw images, texts): a colour, whether pointer rays stop on it,
// and a second colour that controls fade in and out (the tint of a button's states). The drawn colour is
// colour x tint x the alpha of the canvas groups above.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/Texture.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiGeometry.h"

namespace sky {

class Canvas;

class Graphic : public Behaviour {
 public:
  ~Graphic() override;

  Color color() const { return color_; }
  virtual void set_color(Color c) { color_ = c; }
  bool raycastTarget = true;

  // The tint that state transitions fade (white unless a control changed it).
  Color tintColor() const { return tint_; }
  // Fades the tint to `target` over `duration` seconds (real time with `ignoreTimeScale`); 0 sets it at once.
  // Without `useAlpha` the tint keeps its alpha; without `useRGB` it keeps its colour.
  void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB = true);
  void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
  bool isFading() const { return fading_; }

  RectTransform* rectTransform() const { return RectTransform::Of(transform()); }
  // The nearest enabled canvas above (or on) this object.
  Canvas* canvas() const;

  // The texture the quads sample; null for plain colour. `pixelScale` is window pixels per local unit.
  virtual const Texture* mainTexture(float pixelScale) const { return nullptr; }
  // Appends this graphic's quads in local space, coloured with color() (the renderer applies tint and groups).
  virtual void Populate(UiQuadSink& sink, float pixelScale) const = 0;
  // Whether a ray at this screen point, already known to be inside the rectangle, stops here.
  virtual bool IsRaycastLocationValid(Vector2 screenPoint) const { return true; }

  // Moves fades on by a frame; the UI system calls it.
  static void StepFades(float deltaTime, float unscaledDeltaTime);

  void OnDisable() override;
  void Fields(FieldVisitor& v) override;

 protected:
  Graphic() = default;

 private:
  void StopFade();

  Color color_ = Color::white();
  Color tint_ = Color::white();
  Color fadeFrom_, fadeTo_;
  float fadeTime_ = 0, fadeDuration_ = 0;
  bool fadeUnscaled_ = true;
  bool fading_ = false;
};

}  // namespace sky
