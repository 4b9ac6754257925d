/*
 * Builds the corridor from game objects and lets behaviours do the steering and counting. The
 * constructor creates the boxes and the player, then each Frame advances the engine by kDt. Steer
 * sets the player's velocity in FixedUpdate, and a GateCounter on each gate adds to a count shared
 * by the whole file.
 */
#include "bench/physics/EngineCorridor.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"

namespace sky::bench {

namespace {

// Shared by all instances and zeroed by the constructor, so building a second corridor restarts
// the count of the first.
int g_gatesEntered = 0;

class GateCounter : public Behaviour {
 public:
  void OnTriggerEnter(Collider*) override { ++g_gatesEntered; }
};

class Steer : public Behaviour {
 public:
  Rigidbody* body = nullptr;
  float lapEnd = 0.0f;
  int64_t step = 0;
  void FixedUpdate() override {
    Vector3 v = body->velocity();
    // The step number is used before it is incremented, so the first call steers with SteerAt(0),
    // as in the other corridors.
    body->set_velocity({CorridorScene::SteerAt(step++), v.y, CorridorScene::kSpeed});
    Vector3 p = transform()->position();
    if (p.z > lapEnd) transform()->set_position({p.x, p.y, CorridorScene::kLapStart});
  }
};

}  // namespace

EngineCorridor::EngineCorridor(const CorridorScene& scene) {
  engine_ = std::make_unique<Engine>();
  g_gatesEntered = 0;
  GameObject* track = GameObject::Create("Track");
  for (const SceneBox& b : scene.boxes) {
    GameObject* go = GameObject::Create(b.trigger ? "Gate" : "Tile", track->transform());
    go->transform()->set_position(b.center);
    auto* box = go->AddComponent<BoxCollider>();
    // The collider takes full sizes: a floor tile's half extents of 2, 0.5 and 0.5 become 4 x 1 x
    // 1 m.
    box->set_size(b.halfExtents * 2.0f);
    box->set_isTrigger(b.trigger);
    if (b.trigger) go->AddComponent<GateCounter>();
  }
  GameObject* player = GameObject::Create("Player");
  player->transform()->set_position(scene.capsuleStart);
  auto* rb = player->AddComponent<Rigidbody>();
  rb->set_freezeRotation(true);
  auto* capsule = player->AddComponent<CapsuleCollider>();
  capsule->set_radius(CorridorScene::kCapsuleRadius);
  capsule->set_height(CorridorScene::kCapsuleHeight);
  auto* steer = player->AddComponent<Steer>();
  // FixedUpdate uses body without a null check, so it must be set before the first Frame.
  steer->body = rb;
  steer->lapEnd = scene.lapEnd;
}

EngineCorridor::~EngineCorridor() = default;

void EngineCorridor::Frame() { engine_->Step(CorridorScene::kDt); }

int EngineCorridor::gatesEntered() const { return g_gatesEntered; }

}  // namespace sky::bench
