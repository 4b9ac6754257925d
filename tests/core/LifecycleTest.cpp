// The order of engine calls, activation cascades, deferred destroys and handles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

// One list for all recorders, since the order of calls between different objects is what the tests
// compare. The fixture empties it before each test.
std::vector<std::string> g_calls;

// Each override appends its label and the call's name. On an active object Awake and OnEnable run
// inside AddComponent, so a label set on the returned pointer shows up in later calls only.
class Recorder : public Behaviour {
 public:
  std::string label = "r";
  void Awake() override { g_calls.push_back(label + ".Awake"); }
  void OnEnable() override { g_calls.push_back(label + ".OnEnable"); }
  void Start() override { g_calls.push_back(label + ".Start"); }
  void FixedUpdate() override { g_calls.push_back(label + ".FixedUpdate"); }
  void Update() override { g_calls.push_back(label + ".Update"); }
  void LateUpdate() override { g_calls.push_back(label + ".LateUpdate"); }
  void OnDisable() override { g_calls.push_back(label + ".OnDisable"); }
  void OnDestroy() override { g_calls.push_back(label + ".OnDestroy"); }
  void OnApplicationFocus(bool f) override { g_calls.push_back(label + (f ? ".Focus" : ".Blur")); }
};

// The label is set in the constructor because AddComponent calls Awake before the caller could
// change it.
class LateRecorder : public Recorder {
 public:
  LateRecorder() { label = "late"; }
};

// Adds another recorder from inside Update, to see when the newcomer starts.
class Spawner : public Behaviour {
 public:
  bool spawned = false;
  // The flag goes up before the add, so one spawner adds one recorder however many frames run.
  void Update() override {
    g_calls.push_back("spawner.Update");
    if (spawned) return;
    spawned = true;
    gameObject()->AddComponent<LateRecorder>();
  }
};

// The count rises before the throw, so it tells how often Update was entered, not how often it
// finished.
class Thrower : public Behaviour {
 public:
  int updates = 0;
  void Update() override {
    ++updates;
    throw std::runtime_error("boom");
  }
};

// The victim is a handle and is tested before use. With an empty one, Update records its own call
// and changes nothing.
class Disabler : public Behaviour {
 public:
  Ref<Behaviour> victim;
  void Update() override {
    g_calls.push_back("disabler.Update");
    if (victim) victim->set_enabled(false);
  }
};

// Keeps the matching calls in order. The match must be at position 0: "disabler.Update" contains
// "r.Update" at its end, and a search anywhere in the string would count it as a call on the
// recorder "r".
std::vector<std::string> Filter(const std::string& prefix) {
  std::vector<std::string> out;
  for (auto& c : g_calls)
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

class LifecycleTest : public test::EngineTest {
 protected:
  LifecycleTest() { g_calls.clear(); }
};

TEST_F(LifecycleTest, CallsRunInEngineOrderAcrossFrames) {
  auto* go = GameObject::Create("a");
  auto* r = go->AddComponent<Recorder>();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  g_calls.clear();
  // A frame of 0.02 s holds one fixed step here, so FixedUpdate appears once. The tests that step
  // by 0.0 see none.
  Step(1, 0.02);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate"}));
  g_calls.clear();
  Destroy(go);
  EXPECT_TRUE(Ref<Recorder>(r));  // still there until the end of the frame
  // Destroy only marks the object. It gets one more full frame of calls, without a second Start,
  // and then OnDisable comes before OnDestroy.
  Step(1, 0.02);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.FixedUpdate", "r.Update", "r.LateUpdate", "r.OnDisable",
                                               "r.OnDestroy"}));
}

TEST_F(LifecycleTest, InactiveObjectWakesOnFirstActivationAndCascadesToChildren) {
  auto* parent = GameObject::Create("parent");
  // The parent is switched off before anything is added, so that neither AddComponent below wakes
  // its component and both labels are set in time.
  parent->SetActive(false);
  auto* child = GameObject::Create("child", parent->transform());
  parent->AddComponent<Recorder>()->label = "p";
  child->AddComponent<Recorder>()->label = "c";
  EXPECT_TRUE(g_calls.empty());
  EXPECT_FALSE(child->activeInHierarchy());
  parent->SetActive(true);
  // The parent's component gets both Awake and OnEnable before the child's gets Awake, so a child
  // may count on an enabled parent when it wakes.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable"}));
  g_calls.clear();
  parent->SetActive(false);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"p.OnDisable", "c.OnDisable"}));
  // Switching the parent off leaves the child's own switch on. That is how the child comes back
  // with the parent without being activated itself.
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  g_calls.clear();
  parent->SetActive(true);  // Awake happens once only
  EXPECT_EQ(g_calls, (std::vector<std::string>{"p.OnEnable", "c.OnEnable"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsAndUpdatesFromNextFrame) {
  auto* go = GameObject::Create("a");
  go->AddComponent<Spawner>();
  Step(1, 0.0);
  // The newcomer wakes at once, inside AddComponent, but gets no Start, Update or LateUpdate in
  // the frame that made it.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"spawner.Update", "late.Awake", "late.OnEnable"}));
  g_calls.clear();
  Step(1, 0.0);
  // Start comes before any Update of the frame, so late.Start stands ahead of spawner.Update
  // although the spawner is the older component.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"late.Start", "spawner.Update", "late.Update", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, BehaviourDisabledMidWalkIsSkippedAtOnce) {
  auto* go = GameObject::Create("a");
  // The disabler is added first so that its Update comes first. In the other order the recorder
  // would already have updated when it was switched off.
  auto* d = go->AddComponent<Disabler>();
  auto* r = go->AddComponent<Recorder>();
  d->victim = r;
  Step(1, 0.0);
  EXPECT_EQ(Filter("r.Update").size(), 0u);
  EXPECT_EQ(Filter("r.OnDisable").size(), 1u);
  r->set_enabled(true);
  g_calls.clear();
  // With the victim still set, the disabler would switch the recorder off again before its Update.
  d->victim = nullptr;
  Step(1, 0.0);
  EXPECT_EQ(Filter("r.Update").size(), 1u);
}

TEST_F(LifecycleTest, ExceptionIsLoggedWithObjectNameAndFrameGoesOn) {
  auto* go = GameObject::Create("Exploder");
  auto* t = go->AddComponent<Thrower>();
  auto* r = GameObject::Create("other")->AddComponent<Recorder>();
  (void)r;
  Step(2, 0.0);
  // A throw does not disable the component: it is called again in the second frame and logs a
  // second line, while the other object's updates are unaffected.
  EXPECT_EQ(t->updates, 2);
  EXPECT_EQ(Filter("r.Update").size(), 2u);
  EXPECT_EQ(log.Count("Exception in Thrower.Update on 'Exploder': boom"), 2);
}

TEST_F(LifecycleTest, DestroyTakesChildrenAndEmptiesHandles) {
  auto* parent = GameObject::Create("parent");
  auto* child = GameObject::Create("child", parent->transform());
  auto* rc = child->AddComponent<Recorder>();
  rc->label = "c";
  Ref<GameObject> childRef(child);
  Ref<Recorder> recRef(rc);
  Destroy(parent);
  Step(1, 0.0);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(recRef);
  // Using an emptied handle throws MissingReferenceError instead of reading the destroyed
  // component.
  EXPECT_THROW((void)recRef->label, MissingReferenceError);
  EXPECT_EQ(Filter("c.OnDestroy").size(), 1u);
}

TEST_F(LifecycleTest, OnDestroyRunsOnlyForComponentsThatWoke) {
  auto* go = GameObject::Create("sleeper");
  go->SetActive(false);
  go->AddComponent<Recorder>();
  DestroyImmediate(go);
  // An empty list also rules out OnDisable: a component that was not enabled is not told that it
  // has been disabled.
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(LifecycleTest, DestroyedComponentLeavesItsObject) {
  auto* go = GameObject::Create("a");
  auto* r = go->AddComponent<Recorder>();
  // Passing the component removes just that one. Its object and the object's transform live on.
  Destroy(r);
  Step(1, 0.0);
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(Filter("r.OnDestroy").size(), 1u);
  EXPECT_NE(go->transform(), nullptr);
}

TEST_F(LifecycleTest, FocusReachesEnabledBehavioursOfActiveObjects) {
  GameObject::Create("a")->AddComponent<Recorder>()->label = "on";
  auto* off = GameObject::Create("b")->AddComponent<Recorder>();
  off->label = "off";
  off->set_enabled(false);
  // Clears the wake calls and also off.OnDisable, which the switch above has recorded.
  g_calls.clear();
  engine->SetApplicationFocus(false);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"on.Blur"}));
}

TEST_F(LifecycleTest, FindByTypeAndTagSkipsInactiveUnlessAsked) {
  auto* a = GameObject::Create("a");
  a->set_tag("Player");
  a->AddComponent<Recorder>();
  a->SetActive(false);
  EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr);
  EXPECT_NE(FindObjectOfType<Recorder>(true), nullptr);
  // FindWithTag is tried while the object is inactive and again once active, so the null comes
  // from the switch and not from a wrong tag.
  EXPECT_EQ(GameObject::FindWithTag("Player"), nullptr);
  a->SetActive(true);
  EXPECT_EQ(GameObject::FindWithTag("Player"), a);
  EXPECT_EQ(GameObject::Find("a"), a);
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

// The order of -10 is meant to sort this system ahead of SpawningSystem, which keeps the base
// default.
class EarlySystem : public EngineSystem {
 public:
  int runs = 0;
  void OnAfterUpdate() override { ++runs; }
  int Order() const override { return -10; }
};

// Asks for the other system on each run. The first request makes it, and later ones get the same
// instance back, so its count goes on.
class SpawningSystem : public EngineSystem {
 public:
  int runs = 0;
  void OnAfterUpdate() override {
    ++runs;
    Engine::Current().GetOrAddSystem<EarlySystem>();
  }
};

TEST_F(LifecycleTest, SystemMadeDuringAPhaseJoinsAfterTheWalk) {
  auto& spawning = engine->GetOrAddSystem<SpawningSystem>();
  Step(1);
  // If the newcomer were sorted in ahead at once, SpawningSystem would move from slot i to i + 1,
  // and a walk by index would meet it a second time in the same phase.
  EXPECT_EQ(spawning.runs, 1) << "re-sorting mid-walk must not run a system twice";
  // The system already exists after the first frame but has not run. Its first run comes with the
  // next walk.
  EXPECT_EQ(engine->GetSystem<EarlySystem>()->runs, 0);
  Step(1);
  EXPECT_EQ(spawning.runs, 2);
  EXPECT_EQ(engine->GetSystem<EarlySystem>()->runs, 1);
}

}  // namespace
}  // namespace sky
