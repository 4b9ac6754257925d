// Brings a reusable object (a row of collectibles the pool hands out again and again) back complete each time it
// is enabled: every child recorded on its first frame is put back where it was at creation (when positions are
// cached), at scale 1, with its box collider on, and switched on. Disabling switches the children off.
#pragma once

#include <vector>

#include "platform/core/Core.h"

namespace skyvane {

class ChildEnablerDisabler : public sky::Behaviour {
 public:
  bool cacheChildPositions = false;
  std::vector<sky::Ref<sky::GameObject>> totalChildren;
  std::vector<sky::Vector3> childPositionsList;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
