// The object pool: pre-warm under category containers, round-robin hand-outs that never take an instance still
// in use, growth when a key is all busy, and configuration faults that must fail loudly instead of handing out
// the wrong thing.
#include <gtest/gtest.h>

#include "game/track/ObjectPooler.h"
#include "tests/support/EngineFixture.h"

namespace skyvane {
namespace {

// Counts activations and keeps a value across them, to show a reused instance comes back unchanged.
class PoolProbe : public sky::Behaviour {
 public:
  // Kept out of Fields, so it is a plain running count for this one instance, including the wake
  // during pre-warm.
  int enables = 0;
  int hits = 0;
  void OnEnable() override { ++enables; }
  void Fields(sky::FieldVisitor& v) override {
    // The base class visits its own fields first, and hits is then added as a field of this
    // component.
    Behaviour::Fields(v);
    v("hits", hits);
  }
};

class ObjectPoolerTest : public sky::test::EngineTest {
 protected:
  // Prefab files name the component by its type string, so it has to be registered before a test
  // loads one.
  ObjectPoolerTest() { sky::ComponentRegistry::Register<PoolProbe>(); }
  // File and object share one name because the pooler finds a pool by its template's name.
  void WritePrefab(const std::string& name) {
    WriteContent("prefabs/" + name + ".json",
                 R"({"name": ")" + name + R"(", "components": [{"type": "PoolProbe"}]})");
  }
  // A pooler in the running scene, configured as a scene file would, and pre-warmed by its first frame.
  ObjectPooler* MakePooler(const std::string& poolDataJson) {
    // poolDataJson has to be a complete JSON array, as it is pasted in as the value of poolData.
    WriteContent("scenes/Pool.json", R"({"objects": [{"name": "Pooler", "components": [
        {"type": "ObjectPooler", "poolData": )" + poolDataJson + "}]}]}");
    sky::SceneManager::LoadSceneAsync("Pool", sky::LoadSceneMode::Additive);
    // The load is asynchronous, so the steps cover both the scene's arrival and the pooler's first
    // frame, in which it pre-warms.
    Step(2);
    return sky::FindObjectOfType<ObjectPooler>();
  }
  // A snapshot in pool order. It does not follow later growth, so tests take it before fetching
  // and can tell the original instances from added ones.
  static std::vector<sky::GameObject*> Instances(const PoolData& pool) {
    std::vector<sky::GameObject*> out;
    for (const auto& r : pool.poolObject) out.push_back(r._object.Get());
    return out;
  }
};

TEST_F(ObjectPoolerTest, PrewarmMakesInactiveInstancesUnderOneContainerPerCategory) {
  WritePrefab("Laser");
  WritePrefab("Coins3");
  ObjectPooler* pooler = MakePooler(R"([
      {"pooltype": "Obstacles", "poolObject": [{"_object": {"prefab": "Laser"}, "initialCount": 3}]},
      {"pooltype": "Collectibles", "poolObject": [{"_object": {"prefab": "Coins3"}, "initialCount": 2}]}])");
  ASSERT_NE(pooler, nullptr);
  EXPECT_EQ(ObjectPooler::Instance.Get(), pooler);
  for (auto [name, category, count] : {std::tuple{"Laser", "Obstacles", 3}, {"Coins3", "Collectibles", 2}}) {
    const PoolData* pool = pooler->FindPool(name);
    ASSERT_NE(pool, nullptr) << name;
    sky::GameObject* container = pooler->FindContainer(category);
    ASSERT_NE(container, nullptr) << category;
    EXPECT_EQ(container->transform()->parent(), pooler->transform());
    ASSERT_EQ(static_cast<int>(pool->poolObject.size()), count);
    // Each record must hold a live copy and not the template itself, switched off, under the plain
    // template name with no suffix, and parented to its category's container.
    for (const PoolObjectData& r : pool->poolObject) {
      ASSERT_TRUE(r._object);
      EXPECT_FALSE(r._object->activeSelf());
      EXPECT_FALSE(r._object->IsTemplate());
      EXPECT_EQ(r._object->name(), name);
      EXPECT_EQ(r._object->transform()->parent(), container->transform());
      // Each record of a key carries the size of the whole pool, so the three Laser records all
      // say 3.
      EXPECT_EQ(r.initialCount, count);
    }
  }
  EXPECT_EQ(log.CountLevel(sky::LogLevel::Error), 0);
}

TEST_F(ObjectPoolerTest, FetchesGoRoundRobinAndReuseReturnedInstancesUnchanged) {
  WritePrefab("Laser");
  ObjectPooler* pooler = MakePooler(
      R"([{"pooltype": "Obstacles", "poolObject": [{"_object": {"prefab": "Laser"}, "initialCount": 3}]}])");
  auto made = Instances(*pooler->FindPool("Laser"));
  sky::Quaternion turn = sky::Quaternion::Euler(0, 90, 0);
  std::vector<sky::GameObject*> got;
  for (int i = 0; i < 3; ++i) got.push_back(pooler->InstantiateObject("Laser", {0, 1, 10.0f * i}, turn));
  // Hand-outs follow the order of creation, because the cursor moves on by one with each fetch.
  EXPECT_EQ(got, made);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(got[i]->activeSelf());
    EXPECT_EQ(got[i]->transform()->position(), sky::Vector3(0, 1, 10.0f * i));
    // Rotations are compared by angle with a small tolerance, since converting from Euler angles
    // rounds.
    EXPECT_TRUE(sky::Quaternion::Angle(got[i]->transform()->rotation(), turn) < 0.01f);
    EXPECT_EQ(got[i]->transform()->parent(), pooler->FindContainer("Obstacles")->transform());
  }

  // The owner returns instance 0 after changing its state; the next fetch hands back that same instance
  // with its state as it was, only placed and activated anew.
  got[0]->GetComponent<PoolProbe>()->hits = 7;
  // Switching an instance off is what returns it; there is no separate call. After three fetches
  // from a pool of three the cursor is back on instance 0, so that one comes out next.
  got[0]->SetActive(false);
  sky::GameObject* again = pooler->InstantiateObject("Laser", {0, 0, 50}, sky::Quaternion::identity());
  EXPECT_EQ(again, made[0]);
  // The pool does not reset what a component holds, so whoever uses an instance again must expect
  // its old values.
  EXPECT_EQ(again->GetComponent<PoolProbe>()->hits, 7);
  EXPECT_EQ(again->GetComponent<PoolProbe>()->enables, 3) << "pre-warm wake, first hand-out, second hand-out";
  EXPECT_EQ(again->transform()->position(), sky::Vector3(0, 0, 50));
  EXPECT_EQ(pooler->FindPool("Laser")->poolObject.size(), 3u) << "nothing was created";
}

TEST_F(ObjectPoolerTest, BusyInstancesAreSteppedOverAndAFullyBusyKeyGrowsByOne) {
  WritePrefab("Laser");
  ObjectPooler* pooler = MakePooler(
      R"([{"pooltype": "Obstacles", "poolObject": [{"_object": {"prefab": "Laser"}, "initialCount": 3}]}])");
  auto made = Instances(*pooler->FindPool("Laser"));
  // Takes the three instances out, which leaves the cursor wrapped round to 0.
  for (int i = 0; i < 3; ++i) pooler->InstantiateObject("Laser", {}, sky::Quaternion::identity());

  // Only instance 1 has come back; the cursor is on 0, which is still in use.
  made[1]->SetActive(false);
  // Active means busy. Instance 0 is still active, so the search moves on to 1 instead of taking 0
  // away from its user.
  EXPECT_EQ(pooler->InstantiateObject("Laser", {}, sky::Quaternion::identity()), made[1]);

  // Every instance is in use now: the key grows, and the fresh instance goes out placed and active.
  sky::GameObject* grown = pooler->InstantiateObject("Laser", {0, 2, 30}, sky::Quaternion::identity());
  ASSERT_NE(grown, nullptr);
  // Not being among the first three proves that this is a new object and not a busy one handed out
  // twice.
  EXPECT_EQ(std::find(made.begin(), made.end(), grown), made.end());
  EXPECT_TRUE(grown->activeSelf());
  EXPECT_EQ(grown->transform()->position(), sky::Vector3(0, 2, 30));
  EXPECT_EQ(grown->name(), "Laser");
  EXPECT_EQ(grown->transform()->parent(), pooler->FindContainer("Obstacles")->transform());
  const PoolData& pool = *pooler->FindPool("Laser");
  // Growth keeps the new instance in the pool, 3 + 1 = 4, so it can be reused once it is switched
  // off.
  ASSERT_EQ(pool.poolObject.size(), 4u);
  EXPECT_EQ(pool.poolObject.front().initialCount, 4) << "the first record carries the live count";
  EXPECT_EQ(pool.poolObject.back().initialCount, 4);
  for (const auto& r : pool.poolObject) EXPECT_TRUE(r._object->activeSelf()) << "no busy instance was taken";

  // With everything busy again, each further fetch adds exactly one more.
  pooler->InstantiateObject("Laser", {}, sky::Quaternion::identity());
  // Growth goes one at a time, from 4 to 5; it neither doubles nor adds a batch.
  EXPECT_EQ(pooler->FindPool("Laser")->poolObject.size(), 5u);
}

TEST_F(ObjectPoolerTest, GrowthCopiesTheKeysOwnTemplateEvenWhenNamesOverlap) {
  // "Coin" is contained in "BigCoin": growth must still add a Coin to the Coin pool.
  WritePrefab("Coin");
  WritePrefab("BigCoin");
  // With one instance each, the second fetch of Coin is already forced to grow the pool.
  ObjectPooler* pooler = MakePooler(R"([
      {"pooltype": "Small", "poolObject": [{"_object": {"prefab": "Coin"}, "initialCount": 1}]},
      {"pooltype": "Large", "poolObject": [{"_object": {"prefab": "BigCoin"}, "initialCount": 1}]}])");
  pooler->InstantiateObject("Coin", {}, sky::Quaternion::identity());
  sky::GameObject* grown = pooler->InstantiateObject("Coin", {}, sky::Quaternion::identity());
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown->name(), "Coin");
  EXPECT_EQ(grown->transform()->parent(), pooler->FindContainer("Small")->transform());
  // Had the template been matched by part of its name, the new object could have come from BigCoin
  // and this pool would hold 2.
  EXPECT_EQ(pooler->FindPool("BigCoin")->poolObject.size(), 1u);
}

TEST_F(ObjectPoolerTest, ConfigurationFaultsFailWithALogLineAndHandOutNothing) {
  WritePrefab("Laser");
  WritePrefab("Drone");
  WritePrefab("Fan");
  // The entries are taken in order: Laser with 2, Drone with 0, then the second Laser, where
  // pre-warm stops. Fan comes after it and so never gets a pool, while Drone has a pool with
  // nothing in it.
  ObjectPooler* pooler = MakePooler(R"([
      {"pooltype": "A", "poolObject": [{"_object": {"prefab": "Laser"}, "initialCount": 2},
                                       {"_object": {"prefab": "Drone"}, "initialCount": 0}]},
      {"pooltype": "B", "poolObject": [{"_object": {"prefab": "Laser"}, "initialCount": 1},
                                       {"_object": {"prefab": "Fan"}, "initialCount": 1}]}])");
  EXPECT_TRUE(log.Contains("the template name 'Laser' is configured twice"));
  EXPECT_EQ(pooler->FindPool("Fan"), nullptr) << "pre-warm stops at the duplicate";
  EXPECT_EQ(pooler->FindPool("Laser")->poolObject.size(), 2u) << "the first entry keeps its pool";

  // Two kinds of failure are kept apart: a name with no pool, and a pool that exists but is empty.
  // An empty pool does not grow on a fetch the way a busy one does.
  struct Case {
    const char* name;
    const char* logged;
  } cases[] = {{"Fan", "no pool holds a template named 'Fan'"},
               {"Nothing", "no pool holds a template named 'Nothing'"},
               {"Drone", "the pool of 'Drone' has no instances"}};
  for (const Case& c : cases) {
    // Cleared for each case so that an earlier message cannot satisfy the check.
    log.Clear();
    EXPECT_EQ(pooler->InstantiateObject(c.name, {}, sky::Quaternion::identity()), nullptr) << c.name;
    EXPECT_TRUE(log.Contains(c.logged)) << c.name;
  }
  EXPECT_EQ(pooler->FindPool("Drone")->poolObject.size(), 0u) << "a failed fetch leaves the pool as it was";
  // The failed fetches did not move another key's cursor either.
  EXPECT_EQ(pooler->FindPool("Laser")->currentObjectIndex, 0);
}

TEST_F(ObjectPoolerTest, InstancesLeftBehindAreTakenBackUnlessSomethingElseCarriesThem) {
  WritePrefab("Bullet");
  ObjectPooler* pooler = MakePooler(
      R"([{"pooltype": "Shots", "poolObject": [{"_object": {"prefab": "Bullet"}, "initialCount": 4}]}])");
  // Each call leaves its bullet active, so the four calls use up the four instances without
  // repeating one.
  auto at = [&](float z) { return pooler->InstantiateObject("Bullet", {0, 0, z}, sky::Quaternion::identity()); };
  sky::GameObject* behind = at(10);
  sky::GameObject* ahead = at(60);
  sky::GameObject* flying = at(5);
  flying->transform()->SetParent(nullptr);  // a bullet in flight is free of its container
  sky::GameObject* riding = at(0);
  riding->transform()->SetParent(sky::GameObject::Create("Player")->transform());  // an impact on the player
  // Of the three instances behind z = 20, those at 10 and 5 are taken back: one is still in its
  // container and the other has no parent. The one at 0 is further behind but hangs on another
  // object, so it stays out, and the count is 2.
  EXPECT_EQ(pooler->ReturnInstancesBehind(20), 2);
  EXPECT_FALSE(behind->activeSelf());
  EXPECT_FALSE(flying->activeSelf());
  EXPECT_TRUE(ahead->activeSelf());
  EXPECT_TRUE(riding->activeSelf());
}

TEST_F(ObjectPoolerTest, AFetchBeforeThePoolersFirstFrameStillFindsItsInstances) {
  WritePrefab("Laser");
  auto* tpl = sky::Resources::LoadPrefab("Laser");
  // The component wakes inside AddComponent, before poolData is set, so nothing can have been
  // pre-warmed from it yet. The fetch below has to do that itself.
  auto* pooler = sky::GameObject::Create("Pooler")->AddComponent<ObjectPooler>();
  pooler->poolData = {PoolData{"Obstacles", {PoolObjectData{tpl, 2}}, 0}};
  sky::GameObject* got = pooler->InstantiateObject("Laser", {0, 0, 5}, sky::Quaternion::identity());
  ASSERT_NE(got, nullptr);
  Step(1);
  // A second pre-warm would leave 4 records here.
  EXPECT_EQ(pooler->FindPool("Laser")->poolObject.size(), 2u) << "its first frame does not pre-warm twice";
  // The first frame must also not switch off an instance that is already in use.
  EXPECT_TRUE(got->activeSelf());
}

}  // namespace
}  // namespace skyvane

#include "game/track/Coin.h"
#include "platform/physics/BoxCollider.h"

namespace skyvane {
namespace {

TEST_F(ObjectPoolerTest, CoinGroupComesBackWithEveryCoinThePlayerTook) {
  WriteContent("prefabs/CoinRow.json", R"({"name": "CoinRow", "children": [
      {"name": "c0", "tag": "Coin", "position": [0, 0, 0], "components": [{"type": "Coin"},
        {"type": "BoxCollider", "isTrigger": true}]},
      {"name": "c1", "tag": "Coin", "position": [0, 0, 2], "components": [{"type": "Coin"},
        {"type": "BoxCollider", "isTrigger": true}]}]})");
  // A single instance means the second fetch has to return the same row, so the checks below
  // concern reuse and not a fresh copy.
  ObjectPooler* pooler = MakePooler(R"([
      {"pooltype": "Coins", "poolObject": [{"_object": {"prefab": "CoinRow"}, "initialCount": 1}]}])");
  ASSERT_NE(pooler, nullptr);
  sky::GameObject* row = pooler->InstantiateObject("CoinRow", {0, 0, 10}, sky::Quaternion::identity());
  ASSERT_NE(row, nullptr);
  // The player takes the second coin the way a pickup does: collider off, flown and shrunk, then switched off.
  sky::GameObject* taken = row->transform()->Find("c1")->gameObject();
  taken->GetComponent<sky::Collider>()->set_enabled(false);
  taken->transform()->set_localPosition({0.5f, 1, 2});
  taken->transform()->set_localScale(sky::Vector3::one() * 0.1f);
  // The coin's own active flag is now off. Activating the row again does not change a child's
  // flag, so the coin has to be switched back on separately.
  taken->SetActive(false);
  row->SetActive(false);  // left behind: back to the pool

  sky::GameObject* again = pooler->InstantiateObject("CoinRow", {0, 0, 50}, sky::Quaternion::identity());
  ASSERT_EQ(again, row);
  EXPECT_TRUE(taken->activeSelf());
  // With its collider left off, the coin would be visible but could not be picked up.
  EXPECT_TRUE(taken->GetComponent<sky::Collider>()->enabled());
  // The position is compared locally: the coin is back 2 units from its row, although the row
  // itself has moved from z = 10 to z = 50.
  EXPECT_EQ(taken->transform()->localPosition(), sky::Vector3(0, 0, 2));
  EXPECT_EQ(taken->transform()->localScale(), sky::Vector3::one());
}

}  // namespace
}  // namespace skyvane
