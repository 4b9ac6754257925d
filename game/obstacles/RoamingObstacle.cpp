/*
 * Moves a body through a list of points with one tween per leg. Roam starts a tween and waits; the
 * tween's completion calls ChooseNextPoint, which picks the next index and raises
 * _nextPointSelected to wake the routine. The points are checked once, before the first leg.
 */
#include "game/obstacles/RoamingObstacle.h"

#include <fmt/format.h>

#include "platform/tween/Tweening.h"

namespace skyvane {

bool RoamingObstacle::CanRoam(const sky::Transform* body) const {
  if (!body) {
    sky::Log::Warning(fmt::format("Obstacle \"{}\" has no moving body; it does not roam", gameObject()->name()));
    return false;
  }
  // The next point must differ from the current one, so one point would never let the body leave.
  if (movePositions.size() < 2) {
    sky::Log::Warning(fmt::format("Obstacle \"{}\" has {} move positions, at least two are needed; it does not roam",
                                  gameObject()->name(), movePositions.size()));
    return false;
  }
  for (const auto& p : movePositions) {
    if (!p) {
      sky::Log::Warning(fmt::format("Obstacle \"{}\" has an empty move position; it does not roam",
                                    gameObject()->name()));
      return false;
    }
  }
  return true;
}

void RoamingObstacle::ChooseNextPoint() {
  const int count = static_cast<int>(movePositions.size());
  // With fewer than two points the redraw loop below could never find a different index and would
  // hang.
  if (count < 2) return;
  // With three points and the body at 1, a draw of 1 is repeated until 0 or 2 comes up.
  int next = _currPosIndex;
  while (next == _currPosIndex) next = sky::Random::Range(0, count);
  _prevIndex = _currPosIndex;
  _currPosIndex = next;
  _nextPointSelected = true;
}

sky::Routine RoamingObstacle::Roam(sky::Ref<sky::Transform> body) {
  if (!CanRoam(body.Get())) co_return;
  sky::Ref<RoamingObstacle> self(this);
  for (;;) {
    sky::Transform* b = body.Get();
    if (!b) co_return;
    // A subclass may set the index before roaming starts; one outside the list falls back to the
    // first point.
    if (_currPosIndex < 0 || _currPosIndex >= static_cast<int32_t>(movePositions.size())) _currPosIndex = 0;
    // The first leg goes to the current index itself, since a new one is drawn only on arrival.
    sky::Transform* point = movePositions[static_cast<size_t>(_currPosIndex)].Get();
    if (!point) co_return;
    sky::DOLocalMove(b, point->localPosition(), moveTime).SetEase(sky::Ease::InOutQuad).OnComplete([self] {
      if (RoamingObstacle* r = self.Get()) r->ChooseNextPoint();
    });
    // Clears the flag left by the previous arrival; otherwise the wait would end at once and a new
    // tween would start mid-leg.
    _nextPointSelected = false;
    co_await sky::WaitUntil([this] { return _nextPointSelected; });
  }
}

void RoamingObstacle::Fields(sky::FieldVisitor& v) {
  BaseObstacle::Fields(v);
  v("movePositions", movePositions);
  v("moveTime", moveTime);
}

}  // namespace skyvane
