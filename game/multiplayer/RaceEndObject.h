// The finish set piece at the end of the race: its way points are the winner's run through it, in order.
#pragma once

#include <vector>

#include "platform/core/Core.h"

namespace skyvane {

class RaceEndObject : public sky::Behaviour {
 public:
  std::vector<sky::Ref<sky::Transform>> wayPoints;

  // The world positions of the way points, in path order (missing ones left out).
  std::vector<sky::Vector3> GetWaypoints() const;

  void Fields(sky::FieldVisitor& v) override { v("wayPoints", wayPoints); }
};

}  // namespace skyvane
