// What a collision call is told: the other collider, its object and body, where the two touch, and how fast
// the other was coming. Contact points are held inline, so delivering a collision allocates nothing.
#pragma once

#include "platform/core/Math.h"

namespace sky {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct ContactPoint {
  Vector3 point;
  Vector3 normal;  // from the other collider towards this one
  float separation = 0.0f;
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

struct Collision {
  static constexpr int kMaxContacts = 1;

  Collider* collider = nullptr;  // the other one
  GameObject* gameObject = nullptr;
  Transform* transform = nullptr;
  Rigidbody* rigidbody = nullptr;  // the other's, if it has one
  // The other's velocity minus this one's, just before they met (zero on exit).
  Vector3 relativeVelocity;
  int contactCount = 0;
  ContactPoint contacts[kMaxContacts];

  const ContactPoint& GetContact(int index) const { return contacts[index < 0 ? 0 : (index >= kMaxContacts ? kMaxContacts - 1 : index)]; }
};

}  // namespace sky
