// Instantiate: a deep copy of an object tree whose references inside the copy point into the copy, from
// live objects and from prefab files; templates never run.
#include <gtest/gtest.h>

#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

// Fields visits four members, and those are what a copy takes over. The counters and runtimeOnly
// stay outside it, so on a new copy they start from their defaults and count that copy's own life.
class Linker : public Behaviour {
 public:
  Ref<GameObject> inside;
  Ref<GameObject> outside;
  Ref<Linker> sibling;
  int value = 0;
  int awakes = 0;
  int starts = 0;
  int runtimeOnly = 0;  // not a serialised field: copies start from the default
  void Awake() override { ++awakes; }
  void Start() override { ++starts; }
  void Fields(FieldVisitor& v) override {
    v("inside", inside);
    v("outside", outside);
    v("sibling", sibling);
    v("value", value);
  }
};

class InstantiateTest : public test::EngineTest {
 protected:
  // Prefab files name components by text, so the type has to be registered before a test loads a
  // file that says "Linker".
  InstantiateTest() { ComponentRegistry::Register<Linker>(); }
};

TEST_F(InstantiateTest, CopyRepointsInnerReferencesAndKeepsOuterOnes) {
  auto* world = GameObject::Create("World");
  auto* root = GameObject::Create("Root");
  auto* child = GameObject::Create("Child", root->transform());
  auto* l = root->AddComponent<Linker>();
  auto* lc = child->AddComponent<Linker>();
  // inside and sibling point into root's own tree, while outside points at an object beside it.
  // The copy has to swap the first two for its own child and leave the third alone.
  l->inside = child;
  l->outside = world;
  l->sibling = lc;
  l->value = 7;
  // A value other than the default, so that a plain member-by-member copy would show up at the
  // check for 0.
  l->runtimeOnly = 99;
  root->set_tag("Obstacle");
  root->set_layer(9);

  GameObject* copy = Instantiate(root, Vector3{0, 0, 50}, Quaternion::Euler(0, 90, 0));
  auto* cl = copy->GetComponent<Linker>();
  GameObject* copyChild = copy->transform()->Find("Child")->gameObject();
  EXPECT_NE(copy, root);
  EXPECT_EQ(cl->inside.Get(), copyChild);
  EXPECT_EQ(cl->outside.Get(), world);
  EXPECT_EQ(cl->sibling.Get(), copyChild->GetComponent<Linker>());
  EXPECT_EQ(cl->value, 7);
  EXPECT_EQ(cl->runtimeOnly, 0);
  // The original already counts 1 from its own AddComponent. Were that count carried over, the
  // copy's Awake would make it 2.
  EXPECT_EQ(cl->awakes, 1);
  EXPECT_EQ(copy->tag(), "Obstacle");
  EXPECT_EQ(copy->layer(), 9);
  EXPECT_EQ(copy->transform()->position(), Vector3(0, 0, 50));
  EXPECT_EQ(copy->name(), "Root");
}

// A pool runs a spent copy again in place of a new one; nothing may tell the two apart: the original's fields
// with references re-pointed into the copy, its switches and poses, and a new Awake and Start. A copy whose
// shape has changed since is refused and left alone.
TEST_F(InstantiateTest, ReinstantiateMakesASpentCopyNewAgainInPlace) {
  auto* world = GameObject::Create("World");
  auto* root = GameObject::Create("Root");
  auto* child = GameObject::Create("Child", root->transform());
  child->transform()->set_localPosition({0, 1, 0});
  auto* l = root->AddComponent<Linker>();
  auto* lc = child->AddComponent<Linker>();
  l->inside = child;
  l->outside = world;
  l->sibling = lc;
  l->value = 7;
  root->set_tag("Obstacle");

  GameObject* copy = Instantiate(root, Vector3{0, 0, 50}, Quaternion::identity());
  // Awake has run inside Instantiate, but Start waits for a frame. Without this step the later
  // count of 2 could not show a second Start.
  Step(1);
  auto* cl = copy->GetComponent<Linker>();
  GameObject* copyChild = copy->transform()->Find("Child")->gameObject();
  ASSERT_EQ(cl->starts, 1);
  // A life of its own, then switched off.
  cl->value = 1;
  // The copy is put wrong in each way that the reuse has to undo: a plain value, a reference to
  // the wrong object, an emptied reference, a pose, the switches of object and component, and the
  // tag.
  cl->inside = world;
  cl->sibling = nullptr;
  copyChild->transform()->set_localPosition({3, 3, 3});
  copyChild->SetActive(false);
  copyChild->GetComponent<Linker>()->set_enabled(false);
  copy->set_tag("Untagged");
  copy->SetActive(false);

  // Success gives back the same pointer, and the objects and components are reused as well, which
  // is why cl and copyChild can still be read below.
  ASSERT_EQ(Reinstantiate(copy, root, Vector3{0, 0, 80}, Quaternion::identity()), copy);
  EXPECT_TRUE(copy->activeInHierarchy());
  EXPECT_EQ(cl->value, 7);
  EXPECT_EQ(cl->inside.Get(), copyChild);
  EXPECT_EQ(cl->outside.Get(), world);
  EXPECT_EQ(cl->sibling.Get(), copyChild->GetComponent<Linker>());
  // The count goes from 1 to 2 and not back to 1. Members that Fields does not visit keep their
  // old values through a reuse, so a component must reset such state itself in Awake or Start.
  EXPECT_EQ(cl->awakes, 2) << "a new life begins with Awake";
  EXPECT_EQ(copy->tag(), "Obstacle");
  EXPECT_TRUE(copyChild->activeInHierarchy());
  EXPECT_TRUE(copyChild->GetComponent<Linker>()->enabled());
  EXPECT_EQ(copy->transform()->position(), Vector3(0, 0, 80));
  // The child's local (0, 1, 0) is restored under a parent at (0, 0, 80), which gives (0, 1, 80).
  // The stale (3, 3, 3) would have given (3, 3, 83).
  EXPECT_EQ(copyChild->transform()->position(), Vector3(0, 1, 80));
  Step(1);
  EXPECT_EQ(cl->starts, 2);

  // One child more than root has is enough for the shapes to differ. The refusal must come before
  // any switch or Awake, as the unchanged activeSelf and count show.
  GameObject::Create("Extra", copy->transform());
  copy->SetActive(false);
  EXPECT_EQ(Reinstantiate(copy, root, Vector3{}, Quaternion::identity()), nullptr);
  EXPECT_FALSE(copy->activeSelf()) << "a copy of another shape is left as it was";
  EXPECT_EQ(cl->awakes, 2);
}

TEST_F(InstantiateTest, InactiveTemplateCopiesStayAsleepUntilActivated) {
  auto* tpl = GameObject::Create("Tpl");
  // The template's own Linker wakes here, because tpl is still active. The 0 read from the copy
  // below is therefore its own count.
  tpl->AddComponent<Linker>();
  tpl->SetActive(false);
  GameObject* copy = Instantiate(tpl);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_EQ(copy->GetComponent<Linker>()->awakes, 0);
  copy->SetActive(true);
  EXPECT_EQ(copy->GetComponent<Linker>()->awakes, 1);
}

TEST_F(InstantiateTest, PrefabFileIsATemplateThatNeverRuns) {
  // The component refers to "blade" before the child with that id appears in the text, so
  // references have to work forwards too.
  WriteContent("prefabs/Fan.json", R"({"name": "Fan", "tag": "Obstacle",
    "components": [{"type": "Linker", "value": 4, "inside": {"ref": "blade"}}],
    "children": [{"id": "blade", "name": "Blade", "position": [0, 1, 0]}]})");
  GameObject* tpl = Resources::LoadPrefab("Fan");
  ASSERT_NE(tpl, nullptr);
  EXPECT_TRUE(tpl->IsTemplate());
  EXPECT_EQ(tpl->GetComponent<Linker>()->awakes, 0);
  EXPECT_EQ(Resources::LoadPrefab("Fan"), tpl) << "prefabs are cached";
  // The argument true includes inactive objects, so the null result means that the template is
  // outside the search and not merely switched off.
  EXPECT_EQ(FindObjectOfType<Linker>(true), nullptr) << "templates are not scene objects";

  auto* parent = GameObject::Create("Pool")->transform();
  GameObject* a = Instantiate(tpl, parent);
  GameObject* b = Instantiate(tpl, parent);
  EXPECT_EQ(a->transform()->parent(), parent);
  EXPECT_EQ(a->GetComponent<Linker>()->awakes, 1);
  EXPECT_EQ(a->GetComponent<Linker>()->inside->transform()->parent(), a->transform());
  // Two copies of one template must not share a blade, nor point back at the template's.
  EXPECT_NE(a->GetComponent<Linker>()->inside.Get(), b->GetComponent<Linker>()->inside.Get());
  EXPECT_EQ(tpl->GetComponent<Linker>()->awakes, 0);
  EXPECT_EQ(Resources::LoadPrefab("Missing"), nullptr);
}

TEST_F(InstantiateTest, PrefabThatContainsItselfIsRefused) {
  // The inner reference asks for Loop while Loop is still being read. That child is refused with a
  // log line, and the outer object still loads, hence the non-null result.
  WriteContent("prefabs/Loop.json", R"({"name": "Loop", "children": [{"prefab": "Loop"}]})");
  EXPECT_NE(Resources::LoadPrefab("Loop"), nullptr);
  EXPECT_TRUE(log.Contains("refers to itself"));
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

// Awake runs while Instantiate is still on the stack, so the new object is gone before Instantiate
// can return it. The caller must get null and not a dangling pointer.
class SelfRemover : public Behaviour {
 public:
  void Awake() override { DestroyImmediate(gameObject()); }
};

TEST_F(InstantiateTest, CopyThatRemovesItselfOnWakingGivesNothingBack) {
  ComponentRegistry::Register<SelfRemover>();
  WriteContent("prefabs/Service.json", R"({"name": "Service", "components": [{"type": "SelfRemover"}]})");
  // Loading leaves the template asleep. If Awake ran here, the template would remove itself and
  // there would be nothing to copy.
  GameObject* tpl = Resources::LoadPrefab("Service");
  ASSERT_NE(tpl, nullptr);
  EXPECT_EQ(Instantiate(tpl), nullptr);
  EXPECT_EQ(Instantiate(tpl, Vector3{1, 2, 3}, Quaternion::identity()), nullptr);
  // The cast selects the overload that takes a parent and passes it none, so all three forms used
  // here are held to the same result.
  EXPECT_EQ(Instantiate(tpl, static_cast<Transform*>(nullptr)), nullptr);
}

}  // namespace
}  // namespace sky
