// Start and step operations of the tween kinds that are more than a straight blend: rotations through Euler
// angles, moves along a path, and the empty kind behind delayed calls.
#include <cmath>

#include "platform/core/Log.h"
#include "platform/tween/TweenRecord.h"

namespace sky::tween_detail {
namespace {

// Keeps the start both as a quaternion and as Euler angles, and reduces every mode to one change
// in degrees, which RotationApply scales.
void RotationStartup(TweenRecord& r) {
  auto& v = r.As<RotationValues>();
  if (r.get) r.get(&v.start);
  v.startEuler = v.start.eulerAngles();
  switch (r.rotateMode) {
    // Takes the short way round on each axis: from 350 to 10 degrees the change is +20, not -340.
    case RotateMode::Fast: {
      Vector3 end = r.relative ? v.startEuler + v.end : v.end;
      v.change = {Mathf::DeltaAngle(v.startEuler.x, end.x), Mathf::DeltaAngle(v.startEuler.y, end.y),
                  Mathf::DeltaAngle(v.startEuler.z, end.z)};
      break;
    }
    // Keeps the full difference, so going from 0 to 720 makes two whole turns.
    case RotateMode::FastBeyond360:
      v.change = r.relative ? v.end : v.end - v.startEuler;
      break;
    case RotateMode::WorldAxisAdd:
    // Here the end value is already an amount to turn by, so the relative flag makes no
    // difference.
    case RotateMode::LocalAxisAdd:
      v.change = v.end;
      break;
  }
}

void RotationApply(TweenRecord& r, int wholeChanges, float eased) {
  if (!r.set) return;
  auto& v = r.As<RotationValues>();
  // With a change of 90 degrees, two whole changes and an eased 0.25 give k = 2.25, a turn of
  // 202.5 degrees.
  const float k = static_cast<float>(wholeChanges) + eased;
  Quaternion q;
  switch (r.rotateMode) {
    case RotateMode::Fast:
    case RotateMode::FastBeyond360:
      if (wholeChanges == 0 && eased == 0.0f) {
        q = v.start;  // leave the start exactly as it was read
      } else {
        q = Quaternion::Euler(v.startEuler + v.change * k);
      }
      break;
    // The side of the product picks the axes: the turn on the left is about fixed axes, on the
    // right about the start rotation's own.
    case RotateMode::WorldAxisAdd: q = Quaternion::Euler(v.change * k) * v.start; break;
    case RotateMode::LocalAxisAdd: q = v.start * Quaternion::Euler(v.change * k); break;
  }
  r.set(&q);
}

// Fills the slot reserved for the start position and builds the path, which PathApply then only
// reads.
void PathStartup(TweenRecord& r) {
  auto& v = r.As<PathValues>();
  if (r.get) r.get(&v.start);
  if (r.pathStore == nullptr) return;
  auto& points = r.pathStore->points;
  if (points.empty()) points.resize(1);
  if (points.size() == 1) Log::Warning("Path tween has no waypoints; it stays where it starts");
  points[0] = v.start;
  if (r.relative) {
    // Shifts the waypoints in place, so this must run once per filling of the store; a second pass
    // would add the start again. With a start of x = 5, a waypoint at 2 becomes 7.
    for (std::size_t i = 1; i < points.size(); ++i) points[i] += v.start;
  }
  r.pathStore->path.Build(r.pathType, points.data(), points.size(), r.pathResolution);
  v.loopOffset = points.back() - points.front();
}

// Evaluate clamps its fraction, so an ease that overshoots 1 holds at the last point. Each whole
// change moves the path on by its first-to-last offset: from 0 to 10, halfway with two changes is
// 5 + 20 = 25.
void PathApply(TweenRecord& r, int wholeChanges, float eased) {
  if (!r.set || r.pathStore == nullptr) return;
  auto& v = r.As<PathValues>();
  Vector3 p = r.pathStore->path.Evaluate(eased) + v.loopOffset * static_cast<float>(wholeChanges);
  r.set(&p);
}

void EmptyStartup(TweenRecord&) {}
void EmptyApply(TweenRecord&, int, float) {}

constexpr TweenValueOps kRotationOps{&RotationStartup, &RotationApply};
constexpr TweenValueOps kPathOps{&PathStartup, &PathApply};
constexpr TweenValueOps kEmptyOps{&EmptyStartup, &EmptyApply};

}  // namespace

// These tables live for the whole program, so a record can keep a plain pointer to one.
const TweenValueOps& RotationOps() { return kRotationOps; }
const TweenValueOps& PathOps() { return kPathOps; }
const TweenValueOps& EmptyOps() { return kEmptyOps; }

}  // namespace sky::tween_detail
