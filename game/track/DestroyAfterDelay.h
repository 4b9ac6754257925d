// The timed end of a short-lived object (effects, debris, impacts). Each activation starts the timer again;
// when it runs out the object either goes back to its pool container (deactivated and put back under the
// parent it had when the timer started, even if it was moved onto something else meanwhile) or is destroyed.
#pragma once

#include "platform/core/Core.h"

namespace skyvane {

class DestroyAfterDelay : public sky::Behaviour {
 public:
  float destroyDuration = 0.0f;
  bool SendBackToPool = false;
  // The parent when the timer started.
  sky::Ref<sky::Transform> OldParent;

  void OnEnable() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  sky::Routine Timer();
};

}  // namespace skyvane
