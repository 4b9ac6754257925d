// Moving the whole world back towards the origin between two frames: the same little scene stepped with a shift
// in the middle ends where the unshifted one does, moved by the shift, with the same trigger calls at the same
// frames, and the bodies never sweep the distance the world jumped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Core.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/tween/Tweening.h"
#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

// Notes the frame of every trigger enter it hears.
class Gate : public Behaviour {
 public:
  std::vector<int64_t> enters;
  void OnTriggerEnter(Collider*) override { enters.push_back(Time::frameCount()); }
};

struct Outcome {
  float moverZ = 0, drifterZ = 0, drifterPhysicsZ = 0, armLocalX = 0, armZ = 0, delayedEndZ = 0;
  std::vector<int64_t> gateEnters, farEnters;
  double originZ = 0;
};

constexpr float kShift = -1024.0f;
constexpr int kShiftFrame = 30;

GameObject* Trigger(const char* name, float z) {
  GameObject* go = GameObject::Create(name);
  go->transform()->set_position({0, 0, z});
  auto* box = go->AddComponent<BoxCollider>();
  box->set_isTrigger(true);
  box->set_size({6, 6, 0.5f});
  go->AddComponent<Gate>();
  return go;
}

Outcome Play(bool shift) {
  Engine engine;
  Gate* gate = Trigger("Gate", 1020.0f)->GetComponent<Gate>();
  // Between where the mover is and where the shift puts it: a move of the world swept as a move would cross it.
  Gate* far = Trigger("Far", 500.0f)->GetComponent<Gate>();

  // A kinematic body carried through the gate by a tween towards a world place.
  GameObject* mover = GameObject::Create("Mover");
  mover->transform()->set_position({0, 0, 1000});
  mover->AddComponent<Rigidbody>()->set_isKinematic(true);
  mover->AddComponent<BoxCollider>()->set_size({1, 1, 1});
  DOMoveZ(mover->transform(), 1040.0f, 2.0f).SetEase(Ease::Linear);

  // A dynamic body flying on its own velocity.
  GameObject* drifter = GameObject::Create("Drifter");
  drifter->transform()->set_position({3, 0, 1000});
  auto* body = drifter->AddComponent<Rigidbody>();
  body->set_useGravity(false);
  drifter->AddComponent<BoxCollider>()->set_size({0.5f, 0.5f, 0.5f});

  // A child's local move is relative to its parent and must not move with the world.
  GameObject* rig = GameObject::Create("Rig");
  rig->transform()->set_position({0, 0, 1000});
  GameObject* arm = GameObject::Create("Arm");
  arm->transform()->SetParent(rig->transform(), false);
  arm->transform()->set_localPosition({0, 1, 0});
  DOLocalMoveX(arm->transform(), 2.0f, 2.0f);

  // A world move that only starts after the shift: its end was given in the old world.
  GameObject* late = GameObject::Create("Late");
  late->transform()->set_position({0, 5, 1000});
  DOMove(late->transform(), {0, 5, 1010}, 0.5f).SetDelay(1.0f);

  engine.Step(1.0 / 60.0);
  body->set_velocity({0, 0, 5});
  for (int frame = 1; frame < 180; ++frame) {
    if (shift && frame == kShiftFrame) engine.RequestWorldShift({0, 0, kShift});
    engine.Step(1.0 / 60.0);
  }
  Outcome o;
  o.moverZ = mover->transform()->position().z;
  o.drifterZ = drifter->transform()->position().z;
  o.drifterPhysicsZ = PhysicsSystem::Get()->world().GetPosition(body->bodyId()).z;
  o.armLocalX = arm->transform()->localPosition().x;
  o.armZ = arm->transform()->position().z;
  o.delayedEndZ = late->transform()->position().z;
  o.gateEnters = gate->enters;
  o.farEnters = far->enters;
  o.originZ = engine.worldOrigin().z;
  return o;
}

TEST(WorldShiftTest, AShiftedWorldCarriesOnAsTheUnshiftedOneMovedByTheShift) {
  const Outcome plain = Play(false);
  const Outcome shifted = Play(true);

  EXPECT_EQ(plain.moverZ, 1040.0f);
  EXPECT_EQ(shifted.moverZ, 1040.0f + kShift) << "the tween's end moved with the world";
  EXPECT_EQ(shifted.delayedEndZ, 1010.0f + kShift) << "a tween that had not started yet ends in the new world";
  // A kilometre out every step's move is rounded to 0.06 mm, nearer the origin finer: the two flights part by
  // that much a step, no more.
  EXPECT_NEAR(shifted.drifterZ - kShift, plain.drifterZ, 1e-2f);
  EXPECT_EQ(shifted.drifterPhysicsZ, shifted.drifterZ) << "the body and its object agree after the shift";
  EXPECT_EQ(shifted.armLocalX, plain.armLocalX);
  EXPECT_EQ(shifted.armZ, 1000.0f + kShift);

  ASSERT_EQ(plain.gateEnters.size(), 1u) << "the mover passes the gate once";
  EXPECT_EQ(shifted.gateEnters, plain.gateEnters) << "at the same frame, the shift notwithstanding";
  EXPECT_TRUE(shifted.farEnters.empty()) << "the jump of the world was not swept as a move";
  EXPECT_EQ(plain.originZ, 0.0);
  EXPECT_EQ(shifted.originZ, -static_cast<double>(kShift));
}

}  // namespace
}  // namespace sky
