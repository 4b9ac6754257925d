// The corridor scene in Bullet, for comparison only.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "bench/physics/CorridorScene.h"

// Forward declarations keep Bullet's headers out of the files that include this one.
class btBroadphaseInterface;
class btBoxShape;
class btCapsuleShape;
class btCollisionDispatcher;
class btCollisionObject;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btRigidBody;
class btSequentialImpulseConstraintSolver;
class btDefaultMotionState;

namespace sky::bench {

class BulletCorridor {
 public:
  explicit BulletCorridor(const CorridorScene& scene);
  // Defined in the source file, where the Bullet types are complete, as the unique_ptr members
  // need to delete them.
  ~BulletCorridor();

  void Step();
  // Queries aimed from `anchor` (normally the capsule's position).
  int Rays(Vector3 anchor, std::vector<float>* distances = nullptr);
  // Returns the number of hits. Distances are appended without clearing the vector, so a caller
  // reusing one must empty it first.
  int BoxCasts(Vector3 anchor, std::vector<float>* distances = nullptr);
  Vector3 capsulePosition() const;
  int gatesEntered() const { return gatesEntered_; }

 private:
  // Held by reference and read on each step and query, so the scene must outlive this object.
  const CorridorScene& scene_;
  // Declaration order matters from here to world_: the world points at the four before it and so
  // must be destroyed first.
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::vector<std::unique_ptr<btBoxShape>> shapes_;
  std::vector<std::unique_ptr<btCollisionObject>> objects_;
  std::unique_ptr<btCapsuleShape> capsuleShape_;
  std::unique_ptr<btDefaultMotionState> capsuleMotion_;
  std::unique_ptr<btRigidBody> capsule_;
  std::unique_ptr<btBoxShape> castShape_;
  std::vector<const btCollisionObject*> touching_;
  std::vector<const btCollisionObject*> previous_;
  int gatesEntered_ = 0;
  // Not reset at a lap's end, so the steering wave runs on across laps.
  int64_t steps_ = 0;
};

}  // namespace sky::bench
