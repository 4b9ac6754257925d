/*
 * Reads the way points' world positions at the moment of the call, so the set piece must be placed
 * first.
 */
#include "game/multiplayer/RaceEndObject.h"

namespace skyvane {

std::vector<sky::Vector3> RaceEndObject::GetWaypoints() const {
  std::vector<sky::Vector3> points;
  points.reserve(wayPoints.size());
  for (const sky::Ref<sky::Transform>& point : wayPoints) {
    if (const sky::Transform* t = point.Get()) points.push_back(t->position());
  }
  return points;
}

}  // namespace skyvane
