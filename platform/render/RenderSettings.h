// Scene-wide lighting and fog. A long corridor reads well when its far end fades into the fog colour.
#pragma once

#include "platform/core/Fields.h"
#include "platform/core/Math.h"

namespace sky {

enum class FogMode : int32_t { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

struct RenderSettings {
  Color ambientLight{0.35f, 0.37f, 0.42f, 1.0f};
  bool fog = false;
  FogMode fogMode = FogMode::Linear;
  Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  float fogDensity = 0.01f;
  float fogStartDistance = 0.0f;
  float fogEndDistance = 300.0f;

  void Fields(FieldVisitor& v) {
    v("ambientLight", ambientLight);
    v("fog", fog);
    v("fogMode", fogMode);
    v("fogColor", fogColor);
    v("fogDensity", fogDensity);
    v("fogStartDistance", fogStartDistance);
    v("fogEndDistance", fogEndDistance);
  }

  // The settings of the current engine's active scene; the render system reads them each frame.
  static RenderSettings& Current();
};

}  // namespace sky
