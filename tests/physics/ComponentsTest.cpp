// The physics components inside the engine: colliders follow transforms, bodies write back, and trigger and
// collision calls reach the behaviours of both objects after the physics step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

std::vector<std::string> g_calls;

// Writes down every physics call it hears, as "<object>.<call>:<other object>".
class Listener : public Behaviour {
 public:
  void FixedUpdate() override { g_calls.push_back(GetName() + ".FixedUpdate"); }
  void OnTriggerEnter(Collider* other) override { g_calls.push_back(GetName() + ".TriggerEnter:" + other->GetName()); }
  void OnTriggerExit(Collider* other) override { g_calls.push_back(GetName() + ".TriggerExit:" + other->GetName()); }
  void OnCollisionEnter(const Collision& c) override {
    g_calls.push_back(GetName() + ".CollisionEnter:" + c.gameObject->name());
    last = c;
  }
  void OnCollisionExit(const Collision& c) override {
    g_calls.push_back(GetName() + ".CollisionExit:" + c.gameObject->name());
  }
  Collision last;
};

// A second behaviour on the same object, to see that every behaviour is called.
class Second : public Behaviour {
 public:
  void OnTriggerEnter(Collider* other) override { g_calls.push_back(GetName() + ".Second:" + other->GetName()); }
};

// Collects a coin: switches the coin's collider off at once, as a magnet does.
class Collector : public Behaviour {
 public:
  void OnTriggerEnter(Collider* other) override {
    g_calls.push_back(GetName() + ".Collect:" + other->GetName());
    other->set_enabled(false);
  }
};

// In its first trigger exit, destroys its object's collider and makes another object's collider at once, which
// takes the freed collider slot.
class Swapper : public Behaviour {
 public:
  void OnTriggerExit(Collider* other) override {
    g_calls.push_back(GetName() + ".Swap:" + other->GetName());
    if (swapped_) return;
    swapped_ = true;
    DestroyImmediate(GetComponent<CapsuleCollider>());
    GameObject* replacement = GameObject::Create("Replacement");
    replacement->transform()->set_position({0, 0, 100});
    replacement->AddComponent<BoxCollider>()->set_isTrigger(true);
    replacement->AddComponent<Listener>();
  }

 private:
  bool swapped_ = false;
};

int Count(const std::string& call) { return static_cast<int>(std::count(g_calls.begin(), g_calls.end(), call)); }

size_t IndexOf(const std::string& call) {
  return static_cast<size_t>(std::find(g_calls.begin(), g_calls.end(), call) - g_calls.begin());
}

class PhysicsComponentsTest : public test::EngineTest {
 protected:
  PhysicsComponentsTest() { g_calls.clear(); }

  // One frame of exactly one fixed step.
  void FixedStep(int n = 1) { Step(n, 0.02); }

  GameObject* Player(Vector3 at, bool gravity = false) {
    GameObject* go = GameObject::Create("Player");
    go->transform()->set_position(at);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->set_useGravity(gravity);
    rb->set_freezeRotation(true);
    go->AddComponent<CapsuleCollider>();
    go->AddComponent<Listener>();
    return go;
  }

  GameObject* Box(const std::string& name, Vector3 at, Vector3 size, bool trigger) {
    GameObject* go = GameObject::Create(name);
    go->transform()->set_position(at);
    auto* box = go->AddComponent<BoxCollider>();
    box->set_size(size);
    box->set_isTrigger(trigger);
    go->AddComponent<Listener>();
    return go;
  }
};

TEST_F(PhysicsComponentsTest, TriggerCallsReachEveryBehaviourOfBothObjectsAfterTheStep) {
  GameObject* player = Player({0, 0, 0});
  player->AddComponent<Second>();
  GameObject* gate = Box("Gate", {0, 0, 3}, {4, 4, 0.05f}, true);
  player->GetComponent<Rigidbody>()->set_velocity({0, 0, 300});  // 6 m a step: one step goes through it
  FixedStep(4);
  EXPECT_EQ(Count("Player.TriggerEnter:Gate"), 1);
  EXPECT_EQ(Count("Player.Second:Gate"), 1);
  EXPECT_EQ(Count("Gate.TriggerEnter:Player"), 1);
  EXPECT_EQ(Count("Player.TriggerExit:Gate"), 1);
  EXPECT_EQ(Count("Gate.TriggerExit:Player"), 1);
  // The enter comes after the FixedUpdate of its step and before the next one; the exit a step later.
  size_t enter = IndexOf("Player.TriggerEnter:Gate");
  size_t exit = IndexOf("Player.TriggerExit:Gate");
  ASSERT_LT(enter, g_calls.size());
  EXPECT_EQ(g_calls[enter - 1], "Gate.FixedUpdate");
  EXPECT_LT(enter, exit);
  EXPECT_EQ(std::count(g_calls.begin() + enter, g_calls.begin() + exit, "Player.FixedUpdate"), 1);
  // The body's pose was written back to its transform.
  EXPECT_GT(player->transform()->position().z, 20.0f);
  (void)gate;
}

TEST_F(PhysicsComponentsTest, PooledObjectMovedByItsTransformIsMetByABodyStandingStill) {
  GameObject* player = Player({0, 0, 0});
  GameObject* coin = Box("Coin", {0, 0, 50}, {1, 1, 1}, true);
  FixedStep();
  EXPECT_TRUE(g_calls.empty() || Count("Player.TriggerEnter:Coin") == 0);
  coin->transform()->set_position({0, 0.5f, 0.2f});
  FixedStep();
  EXPECT_EQ(Count("Player.TriggerEnter:Coin"), 1);
  // Back to the pool: deactivated. The player hears the exit; the inactive coin hears nothing.
  coin->SetActive(false);
  FixedStep();
  EXPECT_EQ(Count("Player.TriggerExit:Coin"), 1);
  EXPECT_EQ(Count("Coin.TriggerExit:Player"), 0);
  // Handed out again at the same place: a fresh enter.
  coin->SetActive(true);
  FixedStep();
  EXPECT_EQ(Count("Player.TriggerEnter:Coin"), 2);
  EXPECT_EQ(Count("Coin.TriggerEnter:Player"), 2);
  (void)player;
}

TEST_F(PhysicsComponentsTest, ColliderSwitchedOffByAnEarlierCallIsNotCollectedTwice) {
  // The player collects what it touches; a magnet volume under it reaches the same coin in the same step.
  GameObject* player = Player({0, 0, 0});
  player->AddComponent<Collector>();
  GameObject* magnet = GameObject::Create("Magnet", player->transform());
  auto* reach = magnet->AddComponent<SphereCollider>();
  reach->set_radius(3.0f);
  reach->set_isTrigger(true);
  magnet->AddComponent<Listener>();
  GameObject* coin = Box("Coin", {0, 0, 50}, {0.5f, 0.5f, 0.5f}, true);
  FixedStep();
  coin->transform()->set_position({0, 0, 0.3f});
  FixedStep(3);
  // The first call switched the coin off; the magnet's contact with it in the same batch is dropped.
  EXPECT_EQ(Count("Player.Collect:Coin"), 1);
  EXPECT_EQ(Count("Player.TriggerEnter:Coin"), 1);
  EXPECT_EQ(Count("Coin.TriggerEnter:Player"), 1);
  EXPECT_EQ(Count("Magnet.TriggerEnter:Coin"), 0);
  EXPECT_EQ(Count("Coin.TriggerEnter:Magnet"), 0);
  // The delivered contact ends with the coin switched off; the dropped one never began, so never ends.
  EXPECT_EQ(Count("Player.TriggerExit:Coin"), 1);
  EXPECT_EQ(Count("Coin.TriggerExit:Magnet"), 0);
}

TEST_F(PhysicsComponentsTest, AColliderDestroyedInACallHearsNoMoreOfItsBatchNorDoesTheOneInItsSlot) {
  GameObject* player = Player({0, 0, 0});
  player->AddComponent<Swapper>();
  GameObject* coin = Box("Coin", {0, 0, 0}, {1, 1, 1}, true);
  GameObject* gem = Box("Gem", {0, 0, 0}, {1, 1, 1}, true);
  FixedStep();
  ASSERT_EQ(Count("Player.TriggerEnter:Coin"), 1);
  ASSERT_EQ(Count("Player.TriggerEnter:Gem"), 1);
  // Both leave in one step: two exits in one batch, the first of which swaps the player's collider.
  coin->transform()->set_position({0, 0, 50});
  gem->transform()->set_position({0, 0, 60});
  FixedStep();
  EXPECT_EQ(Count("Player.Swap:Coin") + Count("Player.Swap:Gem"), 1) << "the destroyed collider hears no more";
  for (const char* call : {"Replacement.TriggerExit:Coin", "Replacement.TriggerExit:Gem", "Coin.TriggerExit:Replacement",
                           "Gem.TriggerExit:Replacement"})
    EXPECT_EQ(Count(call), 0) << call;
}

TEST_F(PhysicsComponentsTest, CollisionReportsTheOtherColliderContactAndApproachSpeed) {
  GameObject* floor = Box("Ground", {0, -0.5f, 0}, {20, 1, 20}, false);
  GameObject* ball = GameObject::Create("Ball");
  ball->transform()->set_position({0, 3, 0});
  ball->AddComponent<Rigidbody>();
  ball->AddComponent<SphereCollider>();
  auto* listener = ball->AddComponent<Listener>();
  FixedStep(60);
  EXPECT_EQ(Count("Ball.CollisionEnter:Ground"), 1);
  EXPECT_EQ(Count("Ground.CollisionEnter:Ball"), 1);
  EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.01f);
  const Collision& c = listener->last;
  EXPECT_EQ(c.collider, floor->GetComponent<BoxCollider>());
  EXPECT_EQ(c.rigidbody, nullptr);
  ASSERT_EQ(c.contactCount, 1);
  EXPECT_NEAR(c.GetContact(0).normal.y, 1.0f, 1e-4f);
  EXPECT_NEAR(c.GetContact(0).point.y, 0.0f, 0.01f);
  EXPECT_GT(c.relativeVelocity.y, 5.0f);  // the ground came up at the ball at about 7 m/s

  // Lifting the ball by its transform teleports it off the ground.
  ball->transform()->set_position({0, 5, 0});
  FixedStep();
  EXPECT_EQ(Count("Ball.CollisionExit:Ground"), 1);
}

TEST_F(PhysicsComponentsTest, ChildCollidersRideTheirBodyAndStaticOnesStayUntilMoved) {
  GameObject* player = Player({0, 0, 0});
  GameObject* shieldObject = GameObject::Create("Shield", player->transform());
  shieldObject->transform()->set_localPosition({0, 0, 1});
  auto* shield = shieldObject->AddComponent<BoxCollider>();
  shield->set_isTrigger(true);
  GameObject* wall = Box("Wall", {0, 0, 10}, {1, 1, 1}, false);
  FixedStep();
  EXPECT_EQ(shield->attachedRigidbody(), player->GetComponent<Rigidbody>());
  EXPECT_EQ(wall->GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
  player->GetComponent<Rigidbody>()->set_velocity({0, 0, 5});
  FixedStep(10);
  EXPECT_NEAR(player->transform()->position().z, 1.0f, 1e-4f);
  EXPECT_NEAR(shield->bounds().center.z, 2.0f, 1e-4f);
  EXPECT_NEAR(wall->GetComponent<BoxCollider>()->bounds().center.z, 10.0f, 1e-6f);
}

TEST_F(PhysicsComponentsTest, KinematicBodyMovedByItsTransformSweepsThinTriggers) {
  GameObject* mover = GameObject::Create("Mover");
  mover->AddComponent<Rigidbody>()->set_isKinematic(true);
  mover->AddComponent<SphereCollider>();
  mover->AddComponent<Listener>();
  Box("Line", {0, 0, 5}, {3, 3, 0.05f}, true);
  FixedStep();
  mover->transform()->set_position({0, 0, 10});  // jumps the line in one step, as a tween at speed would
  FixedStep();
  EXPECT_EQ(Count("Mover.TriggerEnter:Line"), 1);
  EXPECT_EQ(mover->transform()->position(), Vector3(0, 0, 10));
}

TEST_F(PhysicsComponentsTest, KinematicMoveOfThePositionKeepsARotationSetOnTheTransform) {
  GameObject* mover = GameObject::Create("Mover");
  auto* rb = mover->AddComponent<Rigidbody>();
  rb->set_isKinematic(true);
  mover->AddComponent<SphereCollider>();
  FixedStep();
  rb->MovePosition({1, 0, 0});
  mover->transform()->set_rotation(Quaternion::Euler(0, 0, 30));  // a tilt set by the game in the same step
  FixedStep();
  EXPECT_EQ(mover->transform()->position(), Vector3(1, 0, 0));
  EXPECT_GT(Quaternion::Dot(mover->transform()->rotation(), Quaternion::Euler(0, 0, 30)), 0.9999f);
}

TEST_F(PhysicsComponentsTest, QueriesReturnCollidersBodiesAndRespectLayers) {
  GameObject* player = Player({0, 0, 0});
  GameObject* near = Box("Near", {0, 0, 5}, {2, 2, 0.5f}, false);
  GameObject* far = Box("Far", {0, 0, 9}, {2, 2, 0.5f}, false);
  near->set_layer(2);  // "Ignore Raycast": skipped by default
  FixedStep();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 2}, Vector3::forward(), hit));
  EXPECT_EQ(hit.collider, far->GetComponent<BoxCollider>());
  EXPECT_EQ(hit.transform, far->transform());
  EXPECT_NEAR(hit.distance, 6.75f, 1e-4f);
  ASSERT_TRUE(Physics::Raycast({0, 0, 2}, Vector3::forward(), hit, 100, Physics::AllLayers));
  EXPECT_EQ(hit.collider, near->GetComponent<BoxCollider>());
  ASSERT_TRUE(Physics::Raycast({0, 0, -5}, Vector3::forward(), hit, 100, 1 << 0));
  EXPECT_EQ(hit.rigidbody, player->GetComponent<Rigidbody>());

  // The punch's cast: a small box along +z.
  ASSERT_TRUE(Physics::BoxCast({0, 0, 8}, {0.25f, 0.25f, 0.25f}, Vector3::forward(), hit, Quaternion::identity(),
                               0.6f, 1 << 0));
  EXPECT_EQ(hit.collider, far->GetComponent<BoxCollider>());
  EXPECT_FALSE(Physics::BoxCast({0, 0, 8}, {0.25f, 0.25f, 0.25f}, Vector3::forward(), Quaternion::identity(), 0.4f,
                                1 << 0));

  std::vector<Collider*> found;
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 7}, 2.3f, found), 2);

  // Moved this frame: queries see it after the next step, or at once after SyncTransforms.
  far->transform()->set_position({0, 0, 4});
  ASSERT_TRUE(Physics::Raycast({0, 0, 2}, Vector3::forward(), hit));
  EXPECT_NEAR(hit.distance, 6.75f, 1e-4f);
  Physics::SyncTransforms();
  ASSERT_TRUE(Physics::Raycast({0, 0, 2}, Vector3::forward(), hit));
  EXPECT_NEAR(hit.distance, 1.75f, 1e-4f);
  // Disabled colliders are not found at all.
  far->GetComponent<BoxCollider>()->set_enabled(false);
  EXPECT_FALSE(Physics::Raycast({0, 0, 2}, Vector3::forward(), hit));
}

// The sync touches only the colliders under transforms that changed; every kind of change must still reach the
// world: a parent moved long after its children settled, a layer changed alone, a reparent, and a move made
// while the object was switched off.
TEST_F(PhysicsComponentsTest, EveryKindOfChangeReachesTheWorldThoughOnlyWhatMovedIsSynced) {
  GameObject* patch = GameObject::Create("Patch");
  GameObject* tile = Box("Tile", {0, 0, 5}, {2, 2, 0.5f}, false);
  tile->transform()->SetParent(patch->transform());
  GameObject* marked = Box("Marked", {0, 0, 20}, {2, 2, 0.5f}, false);
  GameObject* carried = Box("Carried", {0, 0, 40}, {2, 2, 0.5f}, false);
  GameObject* pooled = Box("Pooled", {0, 0, 60}, {2, 2, 0.5f}, false);
  FixedStep(3);

  patch->transform()->set_position({0, 0, 100});  // a recycled patch: only its root moves
  marked->set_layer(2);                           // "Ignore Raycast"
  carried->transform()->SetParent(patch->transform(), false);  // keeps its local pose: now at z 140
  pooled->SetActive(false);
  pooled->transform()->set_position({0, 0, 160});
  FixedStep();
  pooled->SetActive(true);
  FixedStep();

  struct Case {
    const char* what;
    GameObject* object;
    float z;
  };
  for (const Case& c : {Case{"child of a moved parent", tile, 105}, Case{"reparented", carried, 140},
                        Case{"moved while off", pooled, 160}}) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, c.z - 3}, Vector3::forward(), hit, 5)) << c.what;
    EXPECT_EQ(hit.collider, c.object->GetComponent<BoxCollider>()) << c.what;
    EXPECT_FALSE(Physics::CheckSphere({0, 0, c.z - 100}, 0.5f)) << c.what << ": nothing left where it was";
  }
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({0, 0, 17}, Vector3::forward(), hit, 5)) << "a layer change alone reaches the world";
  EXPECT_TRUE(Physics::Raycast({0, 0, 17}, Vector3::forward(), hit, 5, Physics::AllLayers));
}

TEST_F(PhysicsComponentsTest, IgnoredLayerPairsNeitherTouchNorTrigger) {
  GameObject* player = Player({0, 0, 0});
  player->set_layer(8);
  GameObject* zone = Box("Zone", {0, 0, 2}, {3, 3, 0.5f}, true);
  GameObject* wall = Box("Wall", {0, 0, 4}, {3, 3, 0.5f}, false);
  zone->set_layer(9);
  wall->set_layer(9);
  Physics::IgnoreLayerCollision(8, 9);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
  player->GetComponent<Rigidbody>()->set_velocity({0, 0, 10});
  FixedStep(50);
  EXPECT_TRUE(std::none_of(g_calls.begin(), g_calls.end(),
                           [](const std::string& s) { return s.find("Enter") != std::string::npos; }));
  EXPECT_GT(player->transform()->position().z, 9.0f);
}

TEST_F(PhysicsComponentsTest, TheProjectsIgnoredPairsHoldFromTheFirstStep) {
  LayerMask::SetLayerName(12, "Effects");
  LayerMask::SetLayerName(9, "Obstacles");
  WriteContent("settings/project.json", R"({"buildScenes": [], "layers": {"9": "Obstacles", "12": "Effects"},
      "ignoreCollisions": [["Effects", "Obstacles"]]})");
  ASSERT_TRUE(ProjectSettings::Load());
  GameObject* player = Player({0, 0, 0});
  // A wide trigger volume carried by the player (a magnet's reach) on the effects layer.
  GameObject* reach = GameObject::Create("Reach", player->transform());
  reach->set_layer(12);
  reach->AddComponent<SphereCollider>()->set_isTrigger(true);
  reach->GetComponent<SphereCollider>()->set_radius(3);
  GameObject* obstacle = Box("Obstacle", {2.5f, 0, 4}, {0.5f, 0.5f, 0.5f}, true);
  obstacle->set_layer(9);
  player->GetComponent<Rigidbody>()->set_velocity({0, 0, 10});
  FixedStep(50);
  EXPECT_TRUE(std::none_of(g_calls.begin(), g_calls.end(),
                           [](const std::string& c) { return c.find("TriggerEnter:Obstacle") != std::string::npos; }))
      << "the reach never meets obstacles";
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 12));
  LayerMask::ClearIgnoredCollisions();
}

TEST_F(PhysicsComponentsTest, PrefabCollidersAndBodiesComeFromTheirFields) {
  WriteContent("prefabs/Drone.json", R"({"name": "Drone", "components": [
      {"type": "Rigidbody", "mass": 3, "useGravity": false, "isKinematic": true},
      {"type": "BoxCollider", "isTrigger": true, "center": [0, 1, 0], "size": [2, 1, 4]},
      {"type": "CapsuleCollider", "radius": 0.25, "height": 3, "direction": 2}]})");
  GameObject* tpl = Resources::LoadPrefab("Drone");
  ASSERT_NE(tpl, nullptr);
  GameObject* a = Instantiate(tpl, Vector3{0, 0, 20}, Quaternion::identity());
  GameObject* b = Instantiate(tpl, Vector3{0, 0, 40}, Quaternion::identity());
  FixedStep();
  auto* rb = a->GetComponent<Rigidbody>();
  EXPECT_FLOAT_EQ(rb->mass(), 3.0f);
  EXPECT_TRUE(rb->isKinematic());
  auto* box = a->GetComponent<BoxCollider>();
  EXPECT_TRUE(box->isTrigger());
  EXPECT_EQ(box->bounds().center, Vector3(0, 1, 20));
  EXPECT_EQ(box->bounds().size(), Vector3(2, 1, 4));
  EXPECT_EQ(a->GetComponent<CapsuleCollider>()->bounds().size(), Vector3(0.5f, 0.5f, 3));
  EXPECT_EQ(b->GetComponent<BoxCollider>()->bounds().center, Vector3(0, 1, 40));
  EXPECT_EQ(tpl->GetComponent<BoxCollider>()->bounds().size(), Vector3::zero()) << "templates never run";
}

}  // namespace
}  // namespace sky
