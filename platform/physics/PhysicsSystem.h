// Runs the physics world in the engine's fixed step: transforms into the world, one step, dynamic bodies back
// to their transforms, then the trigger and collision calls to the behaviours of both objects. Added by the
// first collider or rigid body that wakes.
#pragma once

#include <unordered_map>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorld.h"

namespace sky {

class Collider;
class Rigidbody;
class Transform;
struct Collision;

class PhysicsSystem final : public EngineSystem {
 public:
  PhysicsSystem();
  // The current engine's system, made on first use; nullptr without an engine.
  static PhysicsSystem* Get();

  PhysicsWorld& world() { return world_; }
  bool autoSyncTransforms() const { return autoSyncTransforms_; }
  void set_autoSyncTransforms(bool value) { autoSyncTransforms_ = value; }

  void OnFixedStep() override;
  // The world's origin moves: what the transforms were told before is brought in first, then the physics world
  // moves with the objects, so no kinematic body sweeps the distance and no trigger fires.
  void OnBeforeWorldShift(Vector3 delta) override;
  void OnWorldShift(Vector3 delta) override;

  // Brings the world up to date with every transform: the colliders under the transforms the engine lists as
  // changed, or every collider after a body came or went.
  void SyncTransforms();
  // Queries call this; it syncs only when autoSyncTransforms is set.
  void PrepareQuery();

  Collider* ColliderOf(uint64_t userData) const;
  Collider* ColliderOf(ShapeId shape) const { return ColliderOf(world_.GetShapeUserData(shape), shape); }
  // The collider whose shape `shape` is, by its slot: nullptr when the shape is no longer that collider's (it
  // was destroyed, and its slot may already hold a collider made since, in a call of the same batch).
  Collider* ColliderOf(uint64_t userData, ShapeId shape) const;

  // ---- for the components ----
  uint32_t AddCollider(Collider* c);
  void RemoveCollider(uint32_t slot);
  uint32_t AddRigidbody(Rigidbody* rb);
  void RemoveRigidbody(uint32_t slot);
  // Colliders look for their body again at the next sync (a body came or went).
  void RebindColliders() { rebind_ = true; }
  void SyncCollider(Collider* c);

 private:
  void SyncBodies();
  void SyncSubtree(Transform* t);
  bool HasListedAncestor(const Transform* t) const;
  bool IsColliderType(Component* c);
  void WriteBack();
  void Deliver();
  void FillCollision(Collision& out, Collider* self, Collider* other, const ContactEvent& e, bool selfIsA) const;
  static uint64_t Key(uint32_t slot) { return slot + 1ull; }
  friend class Physics;
  friend class Collider;
  friend class Rigidbody;

  PhysicsWorld world_;
  std::vector<Collider*> colliders_;  // by slot; nullptr for a free slot
  std::vector<uint32_t> freeColliders_;
  std::vector<Rigidbody*> bodies_;
  std::vector<uint32_t> freeBodies_;
  // Reused by the query facade, so queries allocate nothing once warm.
  std::vector<ShapeId> overlapScratch_;
  std::vector<ShapeHit> hitScratch_;
  std::vector<Transform*> changed_;  // the engine's list of changed transforms, taken at each sync
  std::vector<Transform*> changedSorted_;  // the same, sorted, to find a listed ancestor
  // Which component types are colliders, learnt on first sight: a cast per component would cost more.
  std::unordered_map<const ComponentType*, bool> colliderTypes_;
  bool rebind_ = true;
  bool autoSyncTransforms_ = false;
};

}  // namespace sky
