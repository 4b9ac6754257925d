// Ids, definitions, hits and events of the physics world. A world hands out generation-checked ids; a
// definition struct with defaults describes what to create; events are collected during a step and read after.
#pragma once

#include <cstdint>

#include "platform/core/Math.h"

namespace sky {

struct BodyId {
  int32_t index = -1;
  uint32_t generation = 0;
  bool IsNull() const { return index < 0; }
  friend bool operator==(BodyId a, BodyId b) { return a.index == b.index && a.generation == b.generation; }
  friend bool operator!=(BodyId a, BodyId b) { return !(a == b); }
};

struct ShapeId {
  int32_t index = -1;
  uint32_t generation = 0;
  bool IsNull() const { return index < 0; }
  friend bool operator==(ShapeId a, ShapeId b) { return a.index == b.index && a.generation == b.generation; }
  friend bool operator!=(ShapeId a, ShapeId b) { return !(a == b); }
};

enum class BodyType : int32_t {
  Dynamic = 0,    // moved by velocity, forces and gravity; stopped by solid shapes
  Kinematic = 1,  // moved only by MovePosition/MoveRotation or teleports; pushes dynamic bodies, is never pushed
};

enum class ForceMode : int32_t {
  Force = 0,           // mass * distance / time^2, applied over the step
  Impulse = 1,         // mass * distance / time, applied at once
  VelocityChange = 2,  // distance / time, applied at once, ignores mass
  Acceleration = 5,    // distance / time^2, applied over the step, ignores mass
};

// Axes a body may not move or turn along; combine with |.
enum class RigidbodyConstraints : uint32_t {
  None = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
  FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
  FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints bits) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(bits)) != 0;
}

enum class ShapeType : int32_t { Box = 0, Sphere = 1, Capsule = 2 };

// Whether a query reports trigger shapes. UseGlobal takes the world's queriesHitTriggers setting.
enum class QueryTriggerInteraction : int32_t { UseGlobal = 0, Ignore = 1, Collide = 2 };

inline constexpr int kLayerCount = 32;
inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

struct BodyDef {
  BodyType type = BodyType::Dynamic;
  Vector3 position;
  Quaternion rotation;
  Vector3 velocity;
  Vector3 angularVelocity;  // radians per second, world axes
  float mass = 1.0f;
  float drag = 0.0f;
  // More drag along single world axes, on top of `drag`: a flyer that settles sideways once steering stops
  // but keeps its speed down the corridor.
  Vector3 axisDrag;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool enabled = true;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  uint64_t userData = 0;
};

// A shape's pose is world space when it has no body, and relative to the body otherwise. Its dimensions are
// unscaled; `scale` stretches them the way an object's scale stretches its collider.
struct ShapeDef {
  ShapeType type = ShapeType::Box;
  BodyId body;
  Vector3 position;
  Quaternion rotation;
  Vector3 scale = Vector3::one();
  Vector3 center;                  // offset in the shape's own frame
  Vector3 size = Vector3::one();   // box
  float radius = 0.5f;             // sphere, capsule
  float height = 2.0f;             // capsule, end to end including the caps
  int32_t direction = 1;           // capsule axis: 0 = x, 1 = y, 2 = z
  bool isTrigger = false;
  bool enabled = true;
  int32_t layer = 0;
  uint64_t userData = 0;
};

struct ShapeHit {
  ShapeId shape;
  uint64_t userData = 0;
  Vector3 point;
  Vector3 normal;
  float distance = 0.0f;
};

enum class ContactEventType : uint8_t { TriggerEnter = 0, TriggerExit = 1, CollisionEnter = 2, CollisionExit = 3 };

// One begin or end of touching between two shapes. Collision enters also carry where they touch: `normal`
// points from B towards A, and `relativeVelocity` is B's velocity minus A's just before they met.
struct ContactEvent {
  ContactEventType type = ContactEventType::TriggerEnter;
  ShapeId shapeA;
  ShapeId shapeB;
  uint64_t userDataA = 0;
  uint64_t userDataB = 0;
  Vector3 point;
  Vector3 normal;
  float separation = 0.0f;
  Vector3 relativeVelocity;
};

}  // namespace sky
