// Touching pairs: found after the step, kept from step to step, and their enter, stay and exit events.
#include "platform/physics/PhysicsWorld.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/physics/Narrowphase.h"

namespace sky {

// Finds which shapes touch by testing the moving ones against the broadphase, then compares the
// result with the last step's list to produce events. FindPairs fills newPairs_ and must run
// before EmitEvents, which merges it with pairs_ and swaps the two. Both lists stay sorted by
// shape index, which the merge and the binary search in WasTouching need, so removals close the
// gaps without reordering. Pairs ended between steps leave their exits in pendingExits_ for the
// next EmitEvents, unless the caller wants them gone without an event.
void PhysicsWorld::EndPairsOf(int32_t shape, bool withExit) {
  size_t keep = 0;
  for (size_t i = 0; i < pairs_.size(); ++i) {
    const Pair& p = pairs_[i];
    if (p.a != shape && p.b != shape) {
      // Slides the kept pairs down in order. If the second of three pairs ends, the third moves to
      // slot 1 and the list shrinks to 2.
      pairs_[keep++] = p;
      continue;
    }
    if (!withExit) continue;
    ContactEvent e;
    e.type = p.kind == PairKind::Trigger ? ContactEventType::TriggerExit : ContactEventType::CollisionExit;
    e.shapeA = {p.a, p.generationA};
    e.shapeB = {p.b, p.generationB};
    e.userDataA = shapes_[p.a].def.userData;
    e.userDataB = shapes_[p.b].def.userData;
    pendingExits_.push_back(e);
  }
  pairs_.resize(keep);
  // Without exits, those already queued for this slot go too, matched by index alone, so no later
  // event names a destroyed shape.
  if (!withExit) {
    auto gone = [shape](const ContactEvent& e) { return e.shapeA.index == shape || e.shapeB.index == shape; };
    pendingExits_.erase(std::remove_if(pendingExits_.begin(), pendingExits_.end(), gone), pendingExits_.end());
  }
}

// Drops one pair and its queued exits without an event. The ids match in either order but must
// agree in generation.
void PhysicsWorld::ForgetPair(ShapeId a, ShapeId b) {
  auto same = [&](ShapeId x, ShapeId y) { return (x == a && y == b) || (x == b && y == a); };
  size_t keep = 0;
  for (size_t i = 0; i < pairs_.size(); ++i) {
    const Pair& p = pairs_[i];
    if (!same({p.a, p.generationA}, {p.b, p.generationB})) pairs_[keep++] = p;
  }
  pairs_.resize(keep);
  pendingExits_.erase(std::remove_if(pendingExits_.begin(), pendingExits_.end(),
                                     [&](const ContactEvent& e) { return same(e.shapeA, e.shapeB); }),
                      pendingExits_.end());
}

// Expects a below b, as FindPairs stores them. During FindPairs this still sees the previous step,
// since new pairs go to newPairs_.
bool PhysicsWorld::WasTouching(int32_t a, int32_t b, PairKind kind) const {
  auto it = std::lower_bound(pairs_.begin(), pairs_.end(), std::make_pair(a, b),
                             [](const Pair& p, const std::pair<int32_t, int32_t>& k) {
                               return p.a < k.first || (p.a == k.first && p.b < k.second);
                             });
  // The search ignores the kind, so the entries for these two shapes are checked one by one.
  for (; it != pairs_.end() && it->a == a && it->b == b; ++it) {
    if (it->kind == kind) return true;
  }
  return false;
}

// A shape without a body counts as standing still. A dynamic body gives its impactVelocity and
// other types their stepVelocity, not the current velocity field.
Vector3 PhysicsWorld::ShapeVelocity(const Shape& s) const {
  if (s.body < 0) return Vector3::zero();
  const Body& b = bodies_[s.body];
  return b.type == BodyType::Dynamic ? b.impactVelocity : b.stepVelocity;
}

// Starts from moving entries only, so two static shapes are never paired. Each moving entry must
// belong to a body, because its body index is used unchecked.
void PhysicsWorld::FindPairs() {
  newPairs_.clear();
  const std::vector<ZBroadphase::Entry>& moving = broadphase_.moving();
  for (size_t m = 0; m < moving.size(); ++m) {
    const int32_t s = moving[m].shape;
    const Shape& sh = shapes_[s];
    const Body& sb = bodies_[sh.body];
    // Solid shapes rest a skin apart, so look a contact offset beyond the box.
    broadphase_.Query(moving[m].box.Expanded(kContactOffset), true, [&](int32_t c) {
      if (c == s) return;
      const Shape& ch = shapes_[c];
      const bool cMoves = ch.body >= 0;
      // Two moving shapes meet once, from the lower index.
      if (cMoves && (ch.body == sh.body || c < s)) return;
      if (!LayersCollide(sh.def.layer, ch.def.layer)) return;
      Pair p;
      // The lower index comes first whichever shape found the other, so a pair has the same key in
      // each step.
      p.a = std::min(s, c);
      p.b = std::max(s, c);
      p.generationA = shapes_[p.a].generation;
      p.generationB = shapes_[p.b].generation;
      // One trigger is enough to make a trigger pair, whatever the body types. It needs a real
      // touch, not just closeness within the contact offset.
      if (sh.def.isTrigger || ch.def.isTrigger) {
        bool touching = ShapeDistance(sh.geom, ch.geom).distance <= 0.0f;
        if (!touching) {
          // A pair that was apart is tested along the whole step, so nothing fast slips through a thin volume.
          // One that touched is tested where it is now, so its end is reported the step it happens.
          Vector3 relative = sh.sweep - (cMoves ? ch.sweep : Vector3::zero());
          // Casts the shape back along its motion relative to the other. If it moved (5, 0, 0)
          // past a still volume, it is swept by (-5, 0, 0) from where it is now. Relative motion
          // of about 1e-7 or less is not worth a cast.
          if (relative.sqrMagnitude() > 1e-14f && !WasTouching(p.a, p.b, PairKind::Trigger))
            touching = ShapesOverlap(sh.geom, -relative, ch.geom);
        }
        if (!touching) return;
        p.kind = PairKind::Trigger;
        newPairs_.push_back(p);
        return;
      }
      // A collision needs at least one dynamic body, so a kinematic body against a wall makes no
      // pair.
      bool cDynamic = cMoves && bodies_[ch.body].type == BodyType::Dynamic;
      if (sb.type != BodyType::Dynamic && !cDynamic) return;
      DistanceResult d = ShapeDistance(sh.geom, ch.geom);
      if (d.distance > kContactOffset) return;
      p.kind = PairKind::Collision;
      // The distance was measured from s to c, so the normal is flipped when s is stored as b.
      p.normal = s == p.a ? d.normal : -d.normal;
      p.point = (d.pointA + d.pointB) * 0.5f;
      p.separation = d.distance;
      const Shape& sa = shapes_[p.a];
      const Shape& sbShape = shapes_[p.b];
      // The motion of b as seen from a: if a moves at (3, 0, 0) and b stands still, this is (-3,
      // 0, 0).
      p.relativeVelocity = ShapeVelocity(sbShape) - ShapeVelocity(sa);
      newPairs_.push_back(p);
    });
  }
  std::sort(newPairs_.begin(), newPairs_.end(), [](const Pair& x, const Pair& y) {
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    return x.kind < y.kind;
  });
}

// Rebuilds events_ with queued exits first, then this step's exits, then the enters. A pair in
// both lists makes no event.
void PhysicsWorld::EmitEvents() {
  events_.clear();
  events_.insert(events_.end(), pendingExits_.begin(), pendingExits_.end());
  pendingExits_.clear();
  enters_.clear();

  // Generation and kind count as part of the pair. A collision pair that still touches after
  // becoming a trigger thus gives a CollisionExit and a TriggerEnter.
  auto less = [](const Pair& x, const Pair& y) {
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    if (x.generationA != y.generationA) return x.generationA < y.generationA;
    if (x.generationB != y.generationB) return x.generationB < y.generationB;
    return x.kind < y.kind;
  };
  auto makeEvent = [&](const Pair& p, bool enter) {
    ContactEvent e;
    if (p.kind == PairKind::Trigger)
      e.type = enter ? ContactEventType::TriggerEnter : ContactEventType::TriggerExit;
    else
      e.type = enter ? ContactEventType::CollisionEnter : ContactEventType::CollisionExit;
    e.shapeA = {p.a, p.generationA};
    e.shapeB = {p.b, p.generationB};
    e.userDataA = shapes_[p.a].def.userData;
    e.userDataB = shapes_[p.b].def.userData;
    // Exit events keep the default contact values, since the shapes no longer touch there.
    if (enter) {
      e.point = p.point;
      e.normal = p.normal;
      e.separation = p.separation;
      e.relativeVelocity = p.relativeVelocity;
    }
    return e;
  };

  size_t i = 0, j = 0;
  // Walks both sorted lists together. With old pairs (1,2), (1,4) and new pairs (1,4), (3,6), it
  // reports an exit for (1,2), passes (1,4) and reports an enter for (3,6).
  while (i < pairs_.size() || j < newPairs_.size()) {
    if (j == newPairs_.size() || (i < pairs_.size() && less(pairs_[i], newPairs_[j]))) {
      events_.push_back(makeEvent(pairs_[i++], false));
    } else if (i == pairs_.size() || less(newPairs_[j], pairs_[i])) {
      enters_.push_back(makeEvent(newPairs_[j++], true));
    } else {
      ++i;
      ++j;
    }
  }
  events_.insert(events_.end(), enters_.begin(), enters_.end());
  // The new list becomes the remembered one, and FindPairs clears the other before filling it
  // again.
  pairs_.swap(newPairs_);
}

}  // namespace sky
