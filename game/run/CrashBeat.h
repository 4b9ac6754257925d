// The moment of a crash: where the avatar was when its health ran out, a burst of debris and a kick of the
// camera, and the game-over screen fading in a breath later instead of appearing in the same frame. The
// screen's buttons take presses from the start; only its look waits.
#pragma once

#include "platform/core/Core.h"

namespace sky {
class CameraImpulseSource;
class CanvasGroup;
}  // namespace sky

namespace skyvane {

class CrashBeat : public sky::Behaviour {
 public:
  sky::Ref<sky::Transform> player;
  // Copied at the avatar's last position (an effect that ends by itself).
  sky::Ref<sky::GameObject> crashEffect;
  sky::Ref<sky::CameraImpulseSource> shake;
  sky::Vector3 shakeVelocity{0.0f, -0.6f, 0.0f};
  // The game-over screen's group, and how it comes in.
  sky::Ref<sky::CanvasGroup> screen;
  float screenDelay = 0.25f;
  float screenFade = 0.3f;

  void OnEnable() override;
  void OnDisable() override;
  void Fields(sky::FieldVisitor& v) override;

  void Crash();
};

}  // namespace skyvane
