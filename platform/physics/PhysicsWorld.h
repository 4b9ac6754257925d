// The physics world: rigid bodies and their shapes, stepped at a fixed rate. Everything is reached through
// generation-checked ids, so a stale id reads as gone instead of touching a reused slot. Contact events are
// collected during Step and read after it; nothing calls out of the world while it steps.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/ShapeGeometry.h"
#include "platform/physics/ZBroadphase.h"

namespace sky {

class PhysicsWorld {
 public:
  // Solid shapes come to rest this far apart, so the next step starts from a clean gap.
  static constexpr float kSkin = 0.005f;
  // Solid shapes closer than this touch, for collision events.
  static constexpr float kContactOffset = 0.01f;

  PhysicsWorld();

  // ---- bodies ----
  BodyId CreateBody(const BodyDef& def);
  // The body's shapes stay where they are, as shapes that do not move.
  void DestroyBody(BodyId id);
  bool IsValid(BodyId id) const;

  BodyType GetBodyType(BodyId id) const;
  void SetBodyType(BodyId id, BodyType type);
  bool IsBodyEnabled(BodyId id) const;
  // A disabled body neither moves nor takes part in contacts; its shapes are left out too.
  void SetBodyEnabled(BodyId id, bool enabled);

  Vector3 GetPosition(BodyId id) const;
  Quaternion GetRotation(BodyId id) const;
  // Teleports: the body is simply there at the next step, with nothing swept on the way.
  void SetPosition(BodyId id, Vector3 position);
  void SetRotation(BodyId id, Quaternion rotation);
  // Moves to a pose over the next step. Kinematic bodies push what they meet and sweep triggers on the way;
  // dynamic bodies are stopped by solid shapes like any other motion of theirs.
  void MovePosition(BodyId id, Vector3 position);
  void MoveRotation(BodyId id, Quaternion rotation);

  Vector3 GetVelocity(BodyId id) const;
  void SetVelocity(BodyId id, Vector3 velocity);
  Vector3 GetAngularVelocity(BodyId id) const;
  void SetAngularVelocity(BodyId id, Vector3 radiansPerSecond);
  // Forces and accelerations act over the next step; impulses and velocity changes at its start.
  void AddForce(BodyId id, Vector3 force, ForceMode mode = ForceMode::Force);

  float GetMass(BodyId id) const;
  void SetMass(BodyId id, float mass);
  float GetDrag(BodyId id) const;
  void SetDrag(BodyId id, float drag);
  Vector3 GetAxisDrag(BodyId id) const;
  void SetAxisDrag(BodyId id, Vector3 drag);
  float GetAngularDrag(BodyId id) const;
  void SetAngularDrag(BodyId id, float drag);
  bool GetUseGravity(BodyId id) const;
  void SetUseGravity(BodyId id, bool useGravity);
  RigidbodyConstraints GetConstraints(BodyId id) const;
  void SetConstraints(BodyId id, RigidbodyConstraints constraints);
  uint64_t GetBodyUserData(BodyId id) const;

  // ---- shapes ----
  ShapeId CreateShape(const ShapeDef& def);
  // Silent: pairs with a destroyed shape end without an exit event.
  void DestroyShape(ShapeId id);
  bool IsValid(ShapeId id) const;

  // Disabling ends the shape's contacts; their exits come with the next step's events.
  void SetShapeEnabled(ShapeId id, bool enabled);
  bool IsShapeEnabled(ShapeId id) const;
  void SetShapeTrigger(ShapeId id, bool isTrigger);
  bool IsShapeTrigger(ShapeId id) const;
  void SetShapeLayer(ShapeId id, int32_t layer);
  int32_t GetShapeLayer(ShapeId id) const;
  // World pose for a shape without a body, pose relative to the body otherwise.
  void SetShapePose(ShapeId id, Vector3 position, Quaternion rotation, Vector3 scale);
  // Attaches to a body (or detaches with a null id) and sets the pose in the new frame.
  void SetShapeBody(ShapeId id, BodyId body, Vector3 position, Quaternion rotation, Vector3 scale);
  BodyId GetShapeBody(ShapeId id) const;
  void SetBox(ShapeId id, Vector3 center, Vector3 size);
  void SetSphere(ShapeId id, Vector3 center, float radius);
  void SetCapsule(ShapeId id, Vector3 center, float radius, float height, int32_t direction);
  ShapeType GetShapeType(ShapeId id) const;
  Aabb GetShapeBounds(ShapeId id) const;
  const ShapeGeometry* GetShapeGeometry(ShapeId id) const;
  uint64_t GetShapeUserData(ShapeId id) const;
  ShapeId ShapeAt(int32_t index) const;

  // ---- settings ----
  Vector3 GetGravity() const { return gravity_; }
  void SetGravity(Vector3 gravity) { gravity_ = gravity; }
  void IgnoreLayerCollision(int32_t layerA, int32_t layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int32_t layerA, int32_t layerB) const;
  bool LayersCollide(int32_t layerA, int32_t layerB) const;
  bool queriesHitTriggers() const { return queriesHitTriggers_; }
  void set_queriesHitTriggers(bool value) { queriesHitTriggers_ = value; }

  // ---- stepping ----
  void Step(float dt);
  // Events of the last step, in a fixed order: ends caused by disabling first, then ends, then begins.
  const std::vector<ContactEvent>& Events() const { return events_; }
  // Drops a touching pair without an exit; used when its begin was never delivered.
  void ForgetPair(ShapeId a, ShapeId b);

  // ---- queries ----
  // Nearest hit along a ray; shapes the ray starts inside are not hit.
  bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
               QueryTriggerInteraction triggers, ShapeHit& hit);
  // Every hit, nearest first. Returns the count.
  int RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
                 QueryTriggerInteraction triggers, std::vector<ShapeHit>& hits);
  // Nearest hit of a swept box or sphere. A shape the cast starts in is hit at distance 0, with the normal
  // against the direction and the point at the cast's centre.
  bool BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, Quaternion orientation, float maxDistance,
               uint32_t layerMask, QueryTriggerInteraction triggers, ShapeHit& hit);
  bool SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance, uint32_t layerMask,
                  QueryTriggerInteraction triggers, ShapeHit& hit);
  // Shapes touching the volume, in shape order. Returns the count.
  int OverlapSphere(Vector3 center, float radius, uint32_t layerMask, QueryTriggerInteraction triggers,
                    std::vector<ShapeId>& out);
  int OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation, uint32_t layerMask,
                 QueryTriggerInteraction triggers, std::vector<ShapeId>& out);

  // ---- origin ----
  // Moves everything in the world by `delta` at once: bodies (and where a move is taking them), shapes without
  // a body, touching pairs and events not yet read. Nothing is swept and no contact begins or ends, so a world
  // moved back towards the origin steps on as it would have.
  void ShiftOrigin(Vector3 delta);

  // ---- inspection ----
  // A hash of every body's state and every touching pair, bit for bit: equal runs give equal hashes.
  uint64_t StateHash() const;
  int BodyCount() const { return bodyCount_; }
  int ShapeCount() const { return shapeCount_; }

 private:
  struct Body {
    uint32_t generation = 0;
    bool alive = false;
    bool enabled = true;
    BodyType type = BodyType::Dynamic;
    Vector3 position;
    Quaternion rotation;
    Vector3 velocity;
    Vector3 angularVelocity;
    float mass = 1.0f;
    float invMass = 1.0f;
    float drag = 0.0f;
    Vector3 axisDrag;
    float angularDrag = 0.05f;
    bool useGravity = true;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    Vector3 accel;          // summed over the step: forces / mass + accelerations
    Vector3 velocityDelta;  // impulses / mass + velocity changes
    bool hasMovePosition = false;
    bool hasMoveRotation = false;
    Vector3 targetPosition;
    Quaternion targetRotation;
    Vector3 stepVelocity;    // how fast it went over the last step, for pushes
    Vector3 impactVelocity;  // its velocity before contacts changed it, for relative velocities
    int32_t firstShape = -1;
    uint64_t userData = 0;
  };

  struct Shape {
    uint32_t generation = 0;
    bool alive = false;
    int32_t body = -1;
    int32_t nextInBody = -1;
    ShapeDef def;
    ShapeGeometry geom;
    Vector3 sweep;        // how far it moved over the last step
    Vector3 startCenter;  // where the step found it
  };

  enum class PairKind : uint8_t { Trigger = 0, Collision = 1 };

  struct Pair {
    int32_t a = -1, b = -1;  // shape indices, a < b
    uint32_t generationA = 0, generationB = 0;
    PairKind kind = PairKind::Trigger;
    Vector3 point;
    Vector3 normal;  // from b towards a
    float separation = 0.0f;
    Vector3 relativeVelocity;  // b's minus a's
  };

  struct DeepContact {
    float distance = 0.0f;
    Vector3 normal;
    int32_t shape = -1;
  };

  struct SweepHit {
    float fraction = 1.0f;
    Vector3 normal;
    int32_t shape = -1;
  };

  Body* GetBody(BodyId id);
  const Body* GetBody(BodyId id) const;
  Shape* GetShape(ShapeId id);
  const Shape* GetShape(ShapeId id) const;
  bool ShapeActive(const Shape& s) const;
  bool ShapeMoves(const Shape& s) const { return s.body >= 0; }
  void RefreshShape(int32_t index);
  void RefreshBodyShapes(int32_t body);
  void SyncProxy(int32_t index);
  void EndPairsOf(int32_t shape, bool withExit);
  void EnsureSorted() { broadphase_.Sort(); }
  bool HitsTriggers(QueryTriggerInteraction q) const {
    return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers_);
  }
  bool QueryAccepts(const Shape& s, uint32_t layerMask, bool hitTriggers) const;

  void StepKinematic(int32_t index, float dt);
  void StepDynamic(int32_t index, float dt);
  void MoveAndSlide(int32_t index, Vector3 displacement);
  bool SweepSolids(int32_t index, Vector3 offset, Vector3 translation, SweepHit& hit);
  // The solid shape nearest the body (moved by offset) closer than `below`, if any.
  bool DeepestContact(int32_t index, Vector3 offset, float below, DeepContact& out);
  void Depenetrate(int32_t index);
  void SolveDynamicPairs();
  void FindPairs();
  void EmitEvents();
  Vector3 ShapeVelocity(const Shape& s) const;
  bool WasTouching(int32_t a, int32_t b, PairKind kind) const;
  bool CastQuery(const ShapeGeometry& cast, Vector3 direction, float maxDistance, uint32_t layerMask,
                 QueryTriggerInteraction triggers, ShapeHit& hit);
  int OverlapQuery(const ShapeGeometry& volume, uint32_t layerMask, QueryTriggerInteraction triggers,
                   std::vector<ShapeId>& out);

  std::vector<Body> bodies_;
  std::vector<int32_t> freeBodies_;
  std::vector<Shape> shapes_;
  std::vector<int32_t> freeShapes_;
  int bodyCount_ = 0;
  int shapeCount_ = 0;
  ZBroadphase broadphase_;

  Vector3 gravity_{0.0f, -9.81f, 0.0f};
  uint32_t layerMasks_[kLayerCount];
  bool queriesHitTriggers_ = true;

  // Reused every step, so a steady world allocates nothing.
  std::vector<Pair> pairs_;     // touching as of the last step, sorted by (a, b)
  std::vector<Pair> newPairs_;  // being found during a step
  std::vector<ContactEvent> events_;
  std::vector<ContactEvent> pendingExits_;
  std::vector<ContactEvent> enters_;
  bool warnedBadStep_ = false;
};

}  // namespace sky
