/*
 * Works out a canvas scale factor from a window size, as a fixed factor, a ratio of DPIs or the
 * window's ratio to the reference resolution.
 */
#include "platform/ui/CanvasScaler.h"

#include <cmath>

namespace sky {

float CanvasScaler::ComputeScaleFactor(Vector2 screen) const {
  switch (uiScaleMode) {
    case ScaleMode::ConstantPixelSize:
      return scaleFactor;
    case ScaleMode::ConstantPhysicalSize:
      return defaultSpriteDPI > 0 ? fallbackScreenDPI / defaultSpriteDPI : 1.0f;
    case ScaleMode::ScaleWithScreenSize:
      break;
  }
  // Keeps zero sizes away from the divisions and logarithms below.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
  Vector2 reference = referenceResolution;
  // A square window counts as landscape. For a 1080x1920 window and a 1920x1080 reference, turning
  // gives a factor of 1, where matching the unturned width gives 0.5625.
  const bool turned = followOrientation && (screen.y > screen.x) != (reference.y > reference.x);
  if (turned) reference = {reference.y, reference.x};
  float sx = screen.x / reference.x, sy = screen.y / reference.y;
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
      return std::min(sx, sy);
    case ScreenMatchMode::Shrink:
      return std::max(sx, sy);
    case ScreenMatchMode::MatchWidthOrHeight:
    default: {
      float m = Mathf::Clamp01(matchWidthOrHeight);
      // With sx = 2, sy = 0.5 and m = 0.5 the logarithms 1 and -1 blend to 0, a factor of 1; a
      // plain average would give 1.25.
      float logWeighted = Mathf::LerpUnclamped(std::log2(sx), std::log2(sy), m);
      return std::exp2(logWeighted);
    }
  }
}

void CanvasScaler::Fields(FieldVisitor& v) {
  v("uiScaleMode", uiScaleMode);
  v("scaleFactor", scaleFactor);
  v("referenceResolution", referenceResolution);
  v("screenMatchMode", screenMatchMode);
  v("matchWidthOrHeight", matchWidthOrHeight);
  v("followOrientation", followOrientation);
  v("fallbackScreenDPI", fallbackScreenDPI);
  v("defaultSpriteDPI", defaultSpriteDPI);
}

}  // namespace sky
