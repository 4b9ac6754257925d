/*
 * Runs the corridor directly on the physics world, with no game objects in between. The
 * constructor creates a shape per box and one body carrying the capsule. Step steers, simulates,
 * counts gate enters from the world's events and wraps the lap, while Rays and BoxCasts put the
 * scene's queries to the same world.
 */
#include "bench/physics/SkyCorridor.h"

namespace sky::bench {

SkyCorridor::SkyCorridor(const CorridorScene& scene) : scene_(scene) {
  for (const SceneBox& b : scene.boxes) {
    ShapeDef def;
    def.position = b.center;
    def.size = b.halfExtents * 2.0f;
    def.isTrigger = b.trigger;
    world_.CreateShape(def);
  }
  BodyDef bd;
  bd.position = scene.capsuleStart;
  bd.constraints = RigidbodyConstraints::FreezeRotation;
  bd.velocity = {0, 0, CorridorScene::kSpeed};
  capsule_ = world_.CreateBody(bd);
  ShapeDef cd;
  cd.type = ShapeType::Capsule;
  // Ties the shape to the moving body; the box shapes above name none.
  cd.body = capsule_;
  cd.radius = CorridorScene::kCapsuleRadius;
  cd.height = CorridorScene::kCapsuleHeight;
  capsuleShape_ = world_.CreateShape(cd);
}

void SkyCorridor::Step() {
  Vector3 v = world_.GetVelocity(capsule_);
  world_.SetVelocity(capsule_, {CorridorScene::SteerAt(steps_), v.y, CorridorScene::kSpeed});
  world_.Step(CorridorScene::kDt);
  ++steps_;
  // The world reports enters itself, so no list of gates touched in the last step is needed here.
  for (const ContactEvent& e : world_.Events()) {
    if (e.type == ContactEventType::TriggerEnter) ++gatesEntered_;
  }
  if (world_.GetPosition(capsule_).z > scene_.lapEnd) {
    Vector3 p = world_.GetPosition(capsule_);
    // Only z is replaced, and any overshoot is dropped: 490.2 goes back to 5, not 5.2.
    world_.SetPosition(capsule_, {p.x, p.y, CorridorScene::kLapStart});
  }
}

int SkyCorridor::Rays(Vector3 at, std::vector<float>* distances) {
  int hits = 0;
  for (const SceneQuery& q : scene_.rays) {
    ShapeHit hit;
    bool found = world_.Raycast(CorridorScene::Origin(at, q.offset, 0.05f), q.direction, q.length, kAllLayers, QueryTriggerInteraction::Ignore, hit);
    hits += found;
    // The hit distance is stored as given, and a miss as -1, which a reader can tell apart because
    // real distances are not negative.
    if (distances) distances->push_back(found ? hit.distance : -1.0f);
  }
  return hits;
}

int SkyCorridor::BoxCasts(Vector3 at, std::vector<float>* distances) {
  int hits = 0;
  for (const SceneQuery& q : scene_.boxCasts) {
    ShapeHit hit;
    // The identity rotation keeps the box aligned with the corridor, so a 0.3 m margin is enough
    // for its 0.25 m half extents.
    bool found = world_.BoxCast(CorridorScene::Origin(at, q.offset, 0.3f), scene_.castHalfExtents, q.direction, Quaternion::identity(), q.length,
                                kAllLayers, QueryTriggerInteraction::Ignore, hit);
    hits += found;
    if (distances) distances->push_back(found ? hit.distance : -1.0f);
  }
  return hits;
}

}  // namespace sky::bench
