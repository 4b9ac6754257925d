// Scenes from files and builders: asynchronous loads and unloads, single and additive modes, the active
// scene, objects kept across loads, and what bad files do.
#include <gtest/gtest.h>

#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

// A plain struct with a Fields of its own, so a vector of them can be read and copied field by
// field, down to the list of names.
struct Wave {
  float distance = 0;
  std::vector<std::string> names;
  void Fields(FieldVisitor& v) {
    v("distance", distance);
    v("names", names);
  }
};

class Holder : public Behaviour {
 public:
  int count = 0;
  float speed = 1.5f;
  std::string label;
  Color tint = Color::white();
  Vector3 offset;
  Ref<GameObject> target;
  Ref<Transform> anchor;
  Ref<Holder> peer;
  std::vector<Ref<GameObject>> list;
  std::vector<Wave> waves;
  bool awoke = false;
  bool peerSetAtAwake = false;
  // Notes whether a reference was already filled in at the moment of waking. Looking after the
  // load could not tell, since by then the references are set either way.
  void Awake() override {
    awoke = true;
    peerSetAtAwake = static_cast<bool>(peer) || static_cast<bool>(target);
  }
  void Fields(FieldVisitor& v) override {
    v("count", count);
    v("speed", speed);
    v("label", label);
    v("tint", tint);
    v("offset", offset);
    v("target", target);
    v("anchor", anchor);
    v("peer", peer);
    v("list", list);
    v("waves", waves);
  }
};

// A refers to B before B appears. One "ref" form serves object, transform and component fields:
// for peer, the id of B's object leads to the Holder on it. speed is left out to show that its
// default stays, and B is both inactive and disabled, so references must reach sleeping objects
// too.
const char* kLevel = R"({
  "objects": [
    {"id": "a", "name": "A", "tag": "Player", "position": [1, 2, 3],
     "components": [{"type": "Holder", "count": 3, "label": "first", "tint": "#FFA51B",
                     "target": {"ref": "b"}, "anchor": {"ref": "c"}, "peer": {"ref": "b"},
                     "list": [{"ref": "b"}, {"ref": "c"}],
                     "waves": [{"distance": 9, "names": ["Fan", "Bot"]}]}],
     "children": [{"id": "c", "name": "C", "position": [0, 0, 1]}]},
    {"id": "b", "name": "B", "active": false, "components": [{"type": "Holder", "enabled": false}]}
  ]
})";

class SceneTest : public test::EngineTest {
 protected:
  // The place in the build list is the scene's build index, so Level is 0 and Other is 1. The
  // tests load by name and by index.
  void SetUp() override {
    ComponentRegistry::Register<Holder>();
    WriteContent("scenes/Level.json", kLevel);
    WriteContent("scenes/Other.json", R"({"objects": [{"name": "O"}]})");
    SceneManager::SetBuildList({"Level", "Other"});
  }
};

TEST_F(SceneTest, FileSceneLoadsInALaterFrameWithFieldsAndReferences) {
  auto op = SceneManager::LoadSceneAsync("Level");
  bool called = false;
  // The callback stores isDone and not plain true, so the test also shows that the operation
  // already counts as done when it is told.
  op->OnCompleted([&](AsyncOperation& o) { called = o.isDone(); });
  EXPECT_FALSE(op->isDone());
  // Nothing of the scene may be visible before the step: a load request changes no objects in the
  // frame that makes it.
  EXPECT_EQ(GameObject::Find("A"), nullptr);
  Step(1);
  ASSERT_TRUE(called);
  GameObject* a = GameObject::Find("A");
  ASSERT_NE(a, nullptr);
  auto* h = a->GetComponent<Holder>();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->awoke);
  EXPECT_TRUE(h->peerSetAtAwake) << "references are set before objects wake";
  EXPECT_EQ(h->count, 3);
  EXPECT_FLOAT_EQ(h->speed, 1.5f);
  EXPECT_EQ(h->label, "first");
  // #FFA51B has the bytes 255, 165 and 27, each divided by 255. Without an alpha pair, alpha is 1.
  EXPECT_EQ(h->tint, Color(1.0f, 165 / 255.0f, 27 / 255.0f, 1));
  ASSERT_TRUE(h->target);
  EXPECT_EQ(h->target->name(), "B");
  EXPECT_EQ(h->anchor->gameObject()->name(), "C");
  EXPECT_EQ(h->peer.Get(), h->target->GetComponent<Holder>());
  EXPECT_FALSE(h->peer->enabled());
  ASSERT_EQ(h->list.size(), 2u);
  EXPECT_EQ(h->waves[0].names[1], "Bot");
  EXPECT_EQ(a->transform()->position(), Vector3(1, 2, 3));
  // C sits at the local (0, 0, 1) under A at (1, 2, 3), so its world position is (1, 2, 4).
  EXPECT_EQ(a->transform()->Find("C")->position(), Vector3(1, 2, 4));
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Level");
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 0);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
}

TEST_F(SceneTest, SingleLoadReplacesScenesAdditiveAddsAndUnloadRemoves) {
  auto* kept = GameObject::Create("Kept");
  // Takes the object out of reach of single loads. What holds it is not counted as a scene: the
  // count below is 2, for Level and Other.
  DontDestroyOnLoad(kept);
  SceneManager::LoadScene(0);
  Step(1);
  SceneManager::LoadSceneAsync("Other", LoadSceneMode::Additive);
  Step(1);
  EXPECT_EQ(SceneManager::sceneCount(), 2);
  EXPECT_EQ(SceneManager::GetSceneAt(1).name(), "Other");
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Level") << "an additive load keeps the active scene";
  // This unloads the active scene, so another has to take its place. Other is the one left and
  // becomes active.
  auto op = SceneManager::UnloadSceneAsync(SceneManager::GetSceneAt(0));
  EXPECT_NE(GameObject::Find("A"), nullptr) << "unloads complete in a later frame";
  Step(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(GameObject::Find("A"), nullptr);
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Other");
  // With no mode given, the load is a single one and replaces Other.
  SceneManager::LoadScene("Level");
  Step(1);
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_EQ(GameObject::Find("O"), nullptr);
  EXPECT_EQ(GameObject::Find("Kept"), kept) << "kept objects survive single loads";
}

// A scene loaded additively again and again (an environment) is built once and copied after that: each copy
// must still be a scene of its own, woken as a fresh load is, with references inside it pointing at its own
// objects; and a file rewritten meanwhile is read again.
TEST_F(SceneTest, AnAdditiveSceneLoadedAgainIsAFreshIndependentCopy) {
  // A single load first puts Other in slot 0, so the two copies of Level sit in slots 1 and 2, as
  // the loop below expects.
  SceneManager::LoadScene("Other");
  Step(1);
  SceneManager::LoadSceneAsync("Level", LoadSceneMode::Additive);
  Step(1);
  SceneManager::LoadSceneAsync("Level", LoadSceneMode::Additive);
  Step(1);
  ASSERT_EQ(SceneManager::sceneCount(), 3);
  std::vector<Holder*> holders;
  for (int i = 1; i <= 2; ++i) {
    Scene scene = SceneManager::GetSceneAt(i);
    ASSERT_EQ(scene.rootCount(), 2);
    // Roots come in the order of the file: A, then B.
    GameObject* a = scene.GetRootGameObjects()[0];
    GameObject* b = scene.GetRootGameObjects()[1];
    auto* h = a->GetComponent<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->awoke);
    EXPECT_TRUE(h->peerSetAtAwake) << "copy " << i;
    // Comparing with the b of this scene matters. A reference left pointing at the first copy's B
    // would still have the right name.
    EXPECT_EQ(h->target.Get(), b) << "copy " << i << " points at its own B";
    EXPECT_EQ(h->anchor->gameObject()->scene(), scene);
    ASSERT_EQ(h->list.size(), 2u);
    EXPECT_EQ(h->list[0].Get(), b);
    EXPECT_FALSE(b->activeSelf());
    EXPECT_EQ(a->transform()->Find("C")->position(), Vector3(1, 2, 4));
    holders.push_back(h);
  }
  // The first copy is changed in a plain field and deep in a nested list. The second must keep 3
  // and both names, so the vectors may not be shared between copies.
  holders[0]->count = 99;
  holders[0]->waves[0].names.clear();
  EXPECT_EQ(holders[1]->count, 3);
  EXPECT_EQ(holders[1]->waves[0].names.size(), 2u);

  SceneManager::UnloadSceneAsync(SceneManager::GetSceneAt(1));
  // Slot 2 is still right here because unloads wait for a later frame. The first request has not
  // yet moved the scenes up.
  SceneManager::UnloadSceneAsync(SceneManager::GetSceneAt(2));
  Step(1);
  EXPECT_EQ(GameObject::Find("A"), nullptr) << "unloading a copy leaves nothing behind";
  // The name stays and the content changes. A copy made from the earlier build would bring A back
  // instead of Rewritten.
  WriteContent("scenes/Level.json", R"({"objects": [{"name": "Rewritten", "components": [{"type": "Holder"}]}]})");
  SceneManager::LoadSceneAsync("Level", LoadSceneMode::Additive);
  Step(1);
  EXPECT_NE(GameObject::Find("Rewritten"), nullptr);
  EXPECT_EQ(GameObject::Find("A"), nullptr);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
}

TEST_F(SceneTest, BuilderScenesWakeAfterTheBuilderReturns) {
  // Starts as true, so the check for false also proves that the builder ran. The builder writes to
  // it by reference, so it has to live until the step is over.
  bool awokeInsideBuilder = true;
  SceneManager::RegisterBuilder("Built", [&](Scene s) {
    auto* h = GameObject::Create("Made")->AddComponent<Holder>();
    awokeInsideBuilder = h->awoke;
    // While a builder runs, new objects go into the scene being built, even though an additive
    // load does not make that scene the active one.
    EXPECT_EQ(h->gameObject()->scene(), s);
  });
  SceneManager::LoadSceneAsync("Built", LoadSceneMode::Additive);
  Step(1);
  EXPECT_FALSE(awokeInsideBuilder);
  EXPECT_TRUE(GameObject::Find("Made")->GetComponent<Holder>()->awoke);
  EXPECT_EQ(GameObject::Find("Made")->scene().name(), "Built");
}

TEST_F(SceneTest, MissingScenesAndBadFilesLogClearlyAndLeaveTheWorldAlone) {
  auto* here = GameObject::Create("here");
  // The mode is left at single on purpose: the old scenes may be dropped only once the new one is
  // known to exist.
  auto op = SceneManager::LoadSceneAsync("Nowhere");
  Step(1);
  // isDone means that the operation is over, not that it worked. A caller has to look at failed as
  // well.
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(op->failed());
  EXPECT_TRUE(log.Contains("Scene 'Nowhere' couldn't be loaded"));
  EXPECT_EQ(GameObject::Find("here"), here) << "a failed single load unloads nothing";

  // Four faults in one file: text for a number, an unknown id, an unknown field and an unknown
  // component type. Each gets its own log line, and none stops the rest from being read.
  WriteContent("scenes/Broken.json", R"({"objects": [{"name": "X", "components": [
      {"type": "Holder", "count": "three", "target": {"ref": "nobody"}, "colour": 1},
      {"type": "NoSuchThing"}]}]})");
  SceneManager::LoadSceneAsync("Broken", LoadSceneMode::Additive);
  Step(1);
  EXPECT_TRUE(log.Contains("Broken.json: object 'X' > Holder > count: expected a whole number, got a string"));
  EXPECT_TRUE(log.Contains("no object has the id 'nobody'"));
  EXPECT_TRUE(log.Contains("unknown field 'colour'"));
  EXPECT_TRUE(log.Contains("there is no component type named 'NoSuchThing'"));
  ASSERT_NE(GameObject::Find("X"), nullptr) << "what could be read is loaded";
  // A value of the wrong kind is not converted. The field keeps its default, here 0.
  EXPECT_EQ(GameObject::Find("X")->GetComponent<Holder>()->count, 0);

  WriteContent("scenes/NotJson.json", "{ not json");
  SceneManager::LoadSceneAsync("NotJson", LoadSceneMode::Additive);
  Step(1);
  EXPECT_TRUE(log.Contains("NotJson.json is not a JSON object"));
}

TEST_F(SceneTest, LoadsRunByPriorityThenOrder) {
  std::vector<std::string> order;
  auto low = SceneManager::LoadSceneAsync("Other", LoadSceneMode::Additive);
  auto high = SceneManager::LoadSceneAsync("Level", LoadSceneMode::Additive);
  // Set while both loads are still waiting. Level was asked for second but now goes first, and
  // both finish within the one step.
  high->set_priority(100);
  low->OnCompleted([&](AsyncOperation&) { order.push_back("Other"); });
  high->OnCompleted([&](AsyncOperation&) { order.push_back("Level"); });
  Step(1);
  EXPECT_EQ(order, (std::vector<std::string>{"Level", "Other"}));
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

// The first field has the same name as the key by which a file gives a component's class, so the
// two can be confused.
class Typed : public Behaviour {
 public:
  int type = 0;
  int size = 0;
  void Fields(FieldVisitor& v) override {
    v("type", type);
    v("size", size);
  }
};

TEST_F(SceneTest, AFieldNamedTypeIsReadFromFieldsNotFromTheComponentsClassName) {
  ComponentRegistry::Register<Typed>();
  // Plain has just the class name, which must not be read into the number. Filled gives the field
  // inside "fields", and size beside it is still read, so both places can be used in one
  // component.
  WriteContent("scenes/Typed.json", R"({"objects": [
      {"name": "Plain", "components": [{"type": "Typed", "size": 2}]},
      {"name": "Filled", "components": [{"type": "Typed", "fields": {"type": 3}, "size": 4}]}]})");
  SceneManager::LoadSceneAsync("Typed", LoadSceneMode::Additive);
  Step(1);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0) << (log.lines().empty() ? "" : log.lines().back().text);
  // A warning would mean that the class name "Typed" had been tried as a value for the whole
  // number.
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 0);
  EXPECT_EQ(GameObject::Find("Plain")->GetComponent<Typed>()->type, 0);
  EXPECT_EQ(GameObject::Find("Filled")->GetComponent<Typed>()->type, 3);
  EXPECT_EQ(GameObject::Find("Filled")->GetComponent<Typed>()->size, 4);
}

class EffectAsset : public DataAsset {
 public:
  Ref<GameObject> effect;
  void Fields(FieldVisitor& v) override { v("effect", effect); }
};

// Refers to an asset by shared pointer and to a prefab by handle. With EffectAsset pointing back
// at the prefab, the two files form a ring.
class EffectUser : public Behaviour {
 public:
  std::shared_ptr<EffectAsset> asset;
  Ref<GameObject> self;
  void Fields(FieldVisitor& v) override {
    v("asset", asset);
    v("self", self);
  }
};

TEST_F(SceneTest, AnAssetAndAPrefabThatNameEachOtherLoadAsOnePair) {
  // Both types have to be known before the load, since reading the asset leads on to the prefab
  // and its component at once.
  Resources::RegisterDataAsset<EffectAsset>();
  ComponentRegistry::Register<EffectUser>();
  // Loading Boost asks for BoostEffect, which asks for Boost again before it is finished. The
  // second request has to find the asset already under way, or the loads would go round without
  // end.
  WriteContent("resources/Boost.json", R"({"type": "EffectAsset", "effect": {"prefab": "BoostEffect"}})");
  WriteContent("prefabs/BoostEffect.json", R"({"name": "BoostEffect",
      "components": [{"type": "EffectUser", "asset": "Boost", "self": {"prefab": "BoostEffect"}}]})");
  auto asset = Resources::Load<EffectAsset>("Boost");
  ASSERT_NE(asset, nullptr);
  ASSERT_TRUE(asset->effect);
  auto* user = asset->effect->GetComponent<EffectUser>();
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->asset, asset) << "the prefab holds the same asset, not a second copy";
  // A field may refer to its own prefab because it only points at the template. A child made from
  // that prefab would nest for ever, and that is the case the loader refuses.
  EXPECT_EQ(user->self.Get(), asset->effect.Get()) << "a prefab may name itself in a field";
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0) << (log.lines().empty() ? "" : log.lines().back().text);
}

}  // namespace
}  // namespace sky
