// Draws a scrolling laser beam between two anchors: a line with an effect at each end, redrawn every physics
// step. The scroll is written to the line's shared material, so every beam drawn with it scrolls in step.
#pragma once

#include "platform/core/Core.h"

namespace sky {
class LineRenderer;
}

namespace skyvane {

class LaserBeam : public sky::Behaviour {
 public:
  sky::Ref<sky::GameObject> beamLineTemplate;
  sky::Ref<sky::GameObject> beamStartTemplate;
  sky::Ref<sky::GameObject> beamEndTemplate;
  sky::Ref<sky::Transform> beamStartValue;
  sky::Ref<sky::Transform> beamEndValue;
  // How far along the anchors' span the beam reaches (1: exactly to the end anchor).
  float offsetMultiplier = 1.0f;
  float textureScrollSpeed = 8.0f;
  // Metres of beam per repeat of the texture.
  float textureLengthScale = 3.0f;

  sky::Ref<sky::GameObject> beamStart;
  sky::Ref<sky::GameObject> beamEnd;
  sky::Ref<sky::GameObject> beam;
  sky::Ref<sky::LineRenderer> line;

  void Start() override;
  void FixedUpdate() override;
  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
