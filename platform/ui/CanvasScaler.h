// Sets its canvas's scale factor from the window size. With "scale with screen size" a layout made for the
// reference resolution (1920x1080) is scaled to the window, matching its width, its height, or a blend of the two
// (on a logarithmic scale, so halving one side and doubling the other cancel out at a match of 0.5), optionally
// with the reference turned to the window's orientation.
#pragma once

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace sky {

enum class ScaleMode : int32_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
enum class ScreenMatchMode : int32_t { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

class CanvasScaler : public Behaviour {
 public:
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  // Used by ConstantPixelSize.
  float scaleFactor = 1.0f;
  Vector2 referenceResolution{1920, 1080};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  // 0 matches the width, 1 the height.
  float matchWidthOrHeight = 0.0f;
  // In a window taller than it is wide, the reference resolution is turned round (1080x1920 for 1920x1080), so a
  // portrait window gets a canvas as wide as the landscape one is tall instead of squeezing the landscape width
  // into its narrow side, where text shrinks to a third of its size.
  bool followOrientation = false;
  // ConstantPhysicalSize: the screen's dots per inch when the platform does not say, and the sprites' own.
  float fallbackScreenDPI = 96.0f;
  float defaultSpriteDPI = 96.0f;

  // The canvas scale factor for a window of this size.
  float ComputeScaleFactor(Vector2 screenSize) const;

  void Fields(FieldVisitor& v) override;

 protected:
  friend struct ComponentAccess;
  CanvasScaler() = default;
};

}  // namespace sky
