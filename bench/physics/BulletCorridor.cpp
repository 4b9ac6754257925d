/*
 * Builds the corridor scene as a Bullet dynamics world, flies one capsule down it and answers the
 * scene's rays and box casts on request. The constructor turns the boxes into static collision
 * objects and adds the capsule as the only rigid body. Step steers the capsule, simulates, finds
 * newly entered gates in the contact manifolds and wraps the lap. Rays and BoxCasts leave the
 * simulation as it stands and go through callbacks that accept solid boxes alone, so the caller
 * may aim them from any anchor between steps.
 */
#include "bench/physics/BulletCorridor.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

namespace sky::bench {

namespace {
btVector3 Bt(Vector3 v) { return {v.x, v.y, v.z}; }
}  // namespace

BulletCorridor::BulletCorridor(const CorridorScene& scene) : scene_(scene) {
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
  world_->setGravity({0, -9.81f, 0});
  // Its best case: static boxes keep their bounds instead of having them all refreshed each step.
  world_->setForceUpdateAllAabbs(false);
  for (const SceneBox& b : scene.boxes) {
    // Bullet keeps raw pointers to the shape and the object, so both are moved into member vectors
    // to outlive this loop.
    auto shape = std::make_unique<btBoxShape>(Bt(b.halfExtents));
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(shape.get());
    btTransform t;
    t.setIdentity();
    t.setOrigin(Bt(b.center));
    obj->setWorldTransform(t);
    // A gate still produces contacts for Step to read, but the solver does not push the capsule
    // back from it.
    if (b.trigger) obj->setCollisionFlags(obj->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    obj->setCollisionFlags(obj->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    // Leaving the static group out of the mask stops tiles and gates from pairing with each other,
    // so each manifold Step sees involves the capsule.
    world_->addCollisionObject(obj.get(), btBroadphaseProxy::StaticFilter,
                               btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    shapes_.push_back(std::move(shape));
    objects_.push_back(std::move(obj));
  }
  float r = CorridorScene::kCapsuleRadius;
  // Bullet measures a capsule's height between its cap centres: 2.0 m end to end less two radii of
  // 0.5 m gives 1.0 m.
  capsuleShape_ = std::make_unique<btCapsuleShape>(r, CorridorScene::kCapsuleHeight - 2 * r);
  btTransform start;
  start.setIdentity();
  start.setOrigin(Bt(scene.capsuleStart));
  capsuleMotion_ = std::make_unique<btDefaultMotionState>(start);
  btVector3 inertia(0, 0, 0);
  capsuleShape_->calculateLocalInertia(1.0f, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(1.0f, capsuleMotion_.get(), capsuleShape_.get(), inertia);
  info.m_friction = 0.0f;
  info.m_restitution = 0.0f;
  capsule_ = std::make_unique<btRigidBody>(info);
  // Zero stops contacts from turning the capsule, so it stays upright.
  capsule_->setAngularFactor(0.0f);
  capsule_->setActivationState(DISABLE_DEACTIVATION);
  capsule_->setLinearVelocity({0, 0, CorridorScene::kSpeed});
  world_->addRigidBody(capsule_.get());
  castShape_ = std::make_unique<btBoxShape>(Bt(scene.castHalfExtents));
  touching_.reserve(64);
  previous_.reserve(64);
}

BulletCorridor::~BulletCorridor() {
  // Members are destroyed in reverse order, the capsule and boxes before world_, so they must
  // leave the world while it still holds valid pointers to them.
  world_->removeRigidBody(capsule_.get());
  for (auto& o : objects_) world_->removeCollisionObject(o.get());
}

void BulletCorridor::Step() {
  btVector3 v = capsule_->getLinearVelocity();
  // The vertical speed is carried over so gravity and floor contacts keep their effect; x and z
  // are overwritten each step.
  capsule_->setLinearVelocity({CorridorScene::SteerAt(steps_), v.y(), CorridorScene::kSpeed});
  // With zero substeps allowed, Bullet takes a single step of exactly kDt instead of splitting
  // time into its own fixed steps.
  world_->stepSimulation(CorridorScene::kDt, 0);
  ++steps_;
  // Trigger enters: gates the capsule touches now and did not touch last step.
  touching_.clear();
  int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0) continue;
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    const btCollisionObject* other = a == capsule_.get() ? b : a;
    if (other->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) {
      bool inside = false;
      // A manifold can keep points whose surfaces are still slightly apart, so a gate counts as
      // touched only at distance zero or less.
      for (int k = 0; k < m->getNumContacts(); ++k) inside |= m->getContactPoint(k).getDistance() <= 0.0f;
      if (inside) touching_.push_back(other);
    }
  }
  // Sorted by address because this list becomes previous_ below, and the binary search in the next
  // step needs it ordered.
  std::sort(touching_.begin(), touching_.end());
  for (const btCollisionObject* o : touching_) {
    // A 0.05 m gate and a 1 m deep capsule overlap along 1.05 m of travel, two or three steps at
    // 0.4 m each, yet the gate counts once.
    if (!std::binary_search(previous_.begin(), previous_.end(), o)) ++gatesEntered_;
  }
  previous_.swap(touching_);
  btTransform t = capsule_->getWorldTransform();
  if (t.getOrigin().z() > scene_.lapEnd) {
    t.getOrigin().setZ(CorridorScene::kLapStart);
    capsule_->setWorldTransform(t);
    capsuleMotion_->setWorldTransform(t);
  }
}

Vector3 BulletCorridor::capsulePosition() const {
  const btVector3& p = capsule_->getWorldTransform().getOrigin();
  return {p.x(), p.y(), p.z()};
}

namespace {
// Solid boxes only, like the triggers-ignored queries on our side.
struct SolidRayCallback : btCollisionWorld::ClosestRayResultCallback {
  using ClosestRayResultCallback::ClosestRayResultCallback;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (obj->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
    // Leaves out the capsule, which lies close behind where the queries start.
    if (!obj->isStaticObject()) return false;
    return ClosestRayResultCallback::needsCollision(proxy);
  }
};
struct SolidCastCallback : btCollisionWorld::ClosestConvexResultCallback {
  using ClosestConvexResultCallback::ClosestConvexResultCallback;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (obj->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
    if (!obj->isStaticObject()) return false;
    return ClosestConvexResultCallback::needsCollision(proxy);
  }
};
}  // namespace

int BulletCorridor::Rays(Vector3 at, std::vector<float>* distances) {
  int hits = 0;
  for (const SceneQuery& q : scene_.rays) {
    btVector3 from = Bt(CorridorScene::Origin(at, q.offset, 0.05f));
    btVector3 to = from + Bt(q.direction) * q.length;
    SolidRayCallback cb(from, to);
    world_->rayTest(from, to, cb);
    bool found = cb.hasHit();
    hits += found;
    // The direction is unit length, so a fraction of 0.5 on a 20 m ray means 10 m. Misses append
    // -1 to keep one entry per query, in scene order.
    if (distances) distances->push_back(found ? cb.m_closestHitFraction * q.length : -1.0f);
  }
  return hits;
}

int BulletCorridor::BoxCasts(Vector3 at, std::vector<float>* distances) {
  int hits = 0;
  for (const SceneQuery& q : scene_.boxCasts) {
    btTransform from, to;
    from.setIdentity();
    to.setIdentity();
    // The 0.3 m margin exceeds the cast box's 0.25 m half extent, so the box starts at least 0.05
    // m clear of walls, floor and ceiling.
    from.setOrigin(Bt(CorridorScene::Origin(at, q.offset, 0.3f)));
    to.setOrigin(from.getOrigin() + Bt(q.direction) * q.length);
    SolidCastCallback cb(from.getOrigin(), to.getOrigin());
    world_->convexSweepTest(castShape_.get(), from, to, cb);
    bool found = cb.hasHit();
    hits += found;
    if (distances) distances->push_back(found ? cb.m_closestHitFraction * q.length : -1.0f);
  }
  return hits;
}

}  // namespace sky::bench
