#include "platform/physics/PhysicsSystem.h"

#include <algorithm>

#include "platform/core/TagsLayers.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"

namespace sky {

namespace {

// The nearest body on the object or above it: the one its colliders move with.
Rigidbody* FindBody(Transform* t) {
  for (; t != nullptr; t = t->parent()) {
    Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>();
    if (rb != nullptr && rb->isActiveAndEnabled() && rb->bodyId().index >= 0) return rb;
  }
  return nullptr;
}

bool SamePose(Transform* t, Vector3 p, Quaternion q) {
  Vector3 tp = t->position();
  Quaternion tq = t->rotation();
  return tp.x == p.x && tp.y == p.y && tp.z == p.z && tq.x == q.x && tq.y == q.y && tq.z == q.z && tq.w == q.w;
}

}  // namespace

PhysicsSystem::PhysicsSystem() {
  // The project's layer collision matrix is where the world starts.
  for (int a = 0; a < 32; ++a)
    for (int b = a; b < 32; ++b)
      if (LayerMask::IsCollisionIgnored(a, b)) world_.IgnoreLayerCollision(a, b, true);
}

PhysicsSystem* PhysicsSystem::Get() {
  return Engine::HasCurrent() ? &Engine::Current().GetOrAddSystem<PhysicsSystem>() : nullptr;
}

uint32_t PhysicsSystem::AddCollider(Collider* c) {
  if (!freeColliders_.empty()) {
    uint32_t slot = freeColliders_.back();
    freeColliders_.pop_back();
    colliders_[slot] = c;
    return slot;
  }
  colliders_.push_back(c);
  return static_cast<uint32_t>(colliders_.size() - 1);
}

void PhysicsSystem::RemoveCollider(uint32_t slot) {
  if (slot >= colliders_.size() || colliders_[slot] == nullptr) return;
  colliders_[slot] = nullptr;
  freeColliders_.push_back(slot);
}

uint32_t PhysicsSystem::AddRigidbody(Rigidbody* rb) {
  if (!freeBodies_.empty()) {
    uint32_t slot = freeBodies_.back();
    freeBodies_.pop_back();
    bodies_[slot] = rb;
    return slot;
  }
  bodies_.push_back(rb);
  return static_cast<uint32_t>(bodies_.size() - 1);
}

void PhysicsSystem::RemoveRigidbody(uint32_t slot) {
  if (slot >= bodies_.size() || bodies_[slot] == nullptr) return;
  bodies_[slot] = nullptr;
  freeBodies_.push_back(slot);
}

Collider* PhysicsSystem::ColliderOf(uint64_t userData) const {
  if (userData == 0 || userData > colliders_.size()) return nullptr;
  Collider* c = colliders_[userData - 1];
  return IsAlive(c) ? c : nullptr;
}

Collider* PhysicsSystem::ColliderOf(uint64_t userData, ShapeId shape) const {
  Collider* c = ColliderOf(userData);
  return c != nullptr && c->shape_ == shape ? c : nullptr;
}

void PhysicsSystem::OnFixedStep() {
  SyncTransforms();
  world_.Step(Engine::Current().time().fixedDeltaTime);
  WriteBack();
  Deliver();
}

void PhysicsSystem::OnBeforeWorldShift(Vector3) {
  // Moves made this frame reach the world at their old place, as they would at the next step.
  SyncTransforms();
}

void PhysicsSystem::OnWorldShift(Vector3 delta) {
  world_.ShiftOrigin(delta);
  // The bodies moved with their objects: the shift is no move of theirs to carry out. Colliders take their
  // shifted poses from the transforms at the next sync, like any other change.
  for (Rigidbody* rb : bodies_) {
    if (rb == nullptr || !rb->isActiveAndEnabled() || !rb->HasBody()) continue;
    rb->writtenVersion_ = rb->transform()->worldVersion();
  }
}

void PhysicsSystem::PrepareQuery() {
  if (autoSyncTransforms_) SyncTransforms();
}

void PhysicsSystem::SyncTransforms() {
  SyncBodies();
  Engine::Current().TakeChangedTransforms(changed_);
  if (rebind_) {
    // A body came or went: any collider may belong to another body now.
    for (Collider* c : colliders_) {
      if (c != nullptr) SyncCollider(c);
    }
  } else {
    // A transform under another listed one is covered by that one's walk (an animated rig lists every bone).
    changedSorted_.assign(changed_.begin(), changed_.end());
    std::sort(changedSorted_.begin(), changedSorted_.end());
    for (Transform* t : changed_) {
      if (!HasListedAncestor(t)) SyncSubtree(t);
    }
  }
  rebind_ = false;
}

bool PhysicsSystem::HasListedAncestor(const Transform* t) const {
  for (Transform* p = t->parent(); p != nullptr; p = p->parent())
    if (std::binary_search(changedSorted_.begin(), changedSorted_.end(), p)) return true;
  return false;
}

bool PhysicsSystem::IsColliderType(Component* c) {
  const ComponentType* type = &c->type();
  auto it = colliderTypes_.find(type);
  if (it == colliderTypes_.end()) it = colliderTypes_.emplace(type, dynamic_cast<Collider*>(c) != nullptr).first;
  return it->second;
}

void PhysicsSystem::SyncSubtree(Transform* t) {
  GameObject* go = t->gameObject();
  for (size_t i = 0, n = go->componentCount(); i < n; ++i) {
    Component* component = go->componentAt(i);
    if (!IsColliderType(component)) continue;
    auto* c = static_cast<Collider*>(component);
    if (c->system_ == this) SyncCollider(c);
  }
  for (Transform* child : t->children()) SyncSubtree(child);
}

void PhysicsSystem::SyncBodies() {
  for (Rigidbody* rb : bodies_) {
    if (rb == nullptr || !rb->isActiveAndEnabled() || !rb->HasBody()) continue;
    Transform* t = rb->transform();
    uint32_t version = t->worldVersion();
    if (version != rb->writtenVersion_) {
      // Someone moved the object. A kinematic body goes there over the step (sweeping what it passes); a
      // dynamic one is simply put there.
      if (rb->isKinematic_) {
        if (!rb->movePositionRequested_) world_.MovePosition(rb->body_, t->position());
        if (!rb->moveRotationRequested_) world_.MoveRotation(rb->body_, t->rotation());
      } else {
        world_.SetPosition(rb->body_, t->position());
        world_.SetRotation(rb->body_, t->rotation());
      }
      rb->writtenVersion_ = version;
    }
    rb->movePositionRequested_ = false;
    rb->moveRotationRequested_ = false;
  }
}

void PhysicsSystem::SyncCollider(Collider* c) {
  if (!c->isActiveAndEnabled() || !world_.IsValid(c->shape_)) return;
  GameObject* go = c->gameObject();
  if (go->layer() != c->syncedLayer_) {
    world_.SetShapeLayer(c->shape_, go->layer());
    c->syncedLayer_ = go->layer();
  }
  Transform* t = go->transform();
  uint32_t version = t->worldVersion();
  if (!rebind_ && !c->poseDirty_ && version == c->syncedVersion_) return;
  Rigidbody* rb = FindBody(t);
  Vector3 position = t->position();
  Quaternion rotation = t->rotation();
  Vector3 scale = t->lossyScale();
  BodyId current = world_.GetShapeBody(c->shape_);
  if (rb != nullptr) {
    Transform* bt = rb->transform();
    Quaternion inverse = Quaternion::Inverse(bt->rotation());
    Vector3 localPosition = inverse * (position - bt->position());
    Quaternion localRotation = inverse * rotation;
    if (current != rb->body_)
      world_.SetShapeBody(c->shape_, rb->body_, localPosition, localRotation, scale);
    else
      world_.SetShapePose(c->shape_, localPosition, localRotation, scale);
  } else if (!current.IsNull()) {
    world_.SetShapeBody(c->shape_, {}, position, rotation, scale);
  } else {
    world_.SetShapePose(c->shape_, position, rotation, scale);
  }
  c->attached_.Reset(rb);
  c->syncedVersion_ = version;
  c->poseDirty_ = false;
}

void PhysicsSystem::WriteBack() {
  for (Rigidbody* rb : bodies_) {
    if (rb == nullptr || !rb->isActiveAndEnabled() || !rb->HasBody()) continue;
    Transform* t = rb->transform();
    Vector3 p = world_.GetPosition(rb->body_);
    Quaternion q = world_.GetRotation(rb->body_);
    if (!SamePose(t, p, q)) t->SetPositionAndRotation(p, q);
    rb->writtenVersion_ = t->worldVersion();
  }
}

void PhysicsSystem::FillCollision(Collision& out, Collider* self, Collider* other, const ContactEvent& e,
                                  bool selfIsA) const {
  out.collider = other;
  out.gameObject = other->gameObject();
  out.transform = other->transform();
  out.rigidbody = other->attachedRigidbody();
  bool enter = e.type == ContactEventType::CollisionEnter;
  out.relativeVelocity = enter ? (selfIsA ? e.relativeVelocity : -e.relativeVelocity) : Vector3::zero();
  out.contactCount = enter ? 1 : 0;
  ContactPoint& cp = out.contacts[0];
  cp = ContactPoint{};
  if (enter) {
    cp.point = e.point;
    cp.normal = selfIsA ? e.normal : -e.normal;
    cp.separation = e.separation;
    cp.thisCollider = self;
    cp.otherCollider = other;
  }
}

void PhysicsSystem::Deliver() {
  // Calls go to the collider's object and, when the collider belongs to a body on another object, to the
  // body's object as well. Inactive objects hear nothing.
  auto receivers = [](Collider* c, GameObject* out[2]) {
    out[0] = c->gameObject();
    out[1] = nullptr;
    if (Rigidbody* rb = c->attachedRigidbody(); rb != nullptr && rb->gameObject() != out[0])
      out[1] = rb->gameObject();
  };
  const std::vector<ContactEvent>& events = world_.Events();
  for (size_t i = 0; i < events.size(); ++i) {
    const ContactEvent& e = events[i];
    // Checked per event: a call earlier in this batch may have destroyed a collider and made one in its slot.
    Collider* a = ColliderOf(e.userDataA, e.shapeA);
    Collider* b = ColliderOf(e.userDataB, e.shapeB);
    if (a == nullptr || b == nullptr) continue;
    bool enter = e.type == ContactEventType::TriggerEnter || e.type == ContactEventType::CollisionEnter;
    // A begin whose collider was switched off by an earlier call of this batch (a coin already collected)
    // is dropped, and so is the end it would have had.
    if (enter && (!world_.IsShapeEnabled(e.shapeA) || !world_.IsShapeEnabled(e.shapeB))) {
      world_.ForgetPair(e.shapeA, e.shapeB);
      continue;
    }
    for (int side = 0; side < 2; ++side) {
      // Looked up again for the second side: the first side's calls may have destroyed either collider, and a
      // pointer kept from before them could name freed memory or the collider now in its slot.
      if (side == 1) {
        a = ColliderOf(e.userDataA, e.shapeA);
        b = ColliderOf(e.userDataB, e.shapeB);
      }
      Collider* self = side == 0 ? a : b;
      Collider* other = side == 0 ? b : a;
      if (!IsAlive(self) || !IsAlive(other)) break;
      GameObject* targets[2];
      receivers(self, targets);
      const Ref<GameObject> second(targets[1]);
      const Ref<Collider> otherAlive(other);
      Collision collision;
      bool isCollision = e.type == ContactEventType::CollisionEnter || e.type == ContactEventType::CollisionExit;
      if (isCollision) FillCollision(collision, self, other, e, side == 0);
      for (int t = 0; t < 2; ++t) {
        // The first receiver's calls may have destroyed the second receiver or the other collider.
        GameObject* go = t == 0 ? targets[0] : second.Get();
        if (go == nullptr || !IsAlive(go) || !go->activeInHierarchy() || !otherAlive) continue;
        switch (e.type) {
          case ContactEventType::TriggerEnter:
            go->SendTriggerEnter(other);
            break;
          case ContactEventType::TriggerExit:
            go->SendTriggerExit(other);
            break;
          case ContactEventType::CollisionEnter:
            go->SendCollisionEnter(collision);
            break;
          case ContactEventType::CollisionExit:
            go->SendCollisionExit(collision);
            break;
        }
      }
    }
  }
}

}  // namespace sky
