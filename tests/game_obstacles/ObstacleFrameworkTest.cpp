// The contract every obstacle shares, met through the player's own contacts: hit and avoid found from the
// touched collider, destroy-on-contact with debris at the obstacle, the choice of hit effect, avoid reports
// for the kinds achievements single out, and settings faults that leave an obstacle still instead of hanging.
#include <gtest/gtest.h>

#include "game/achievements/AchievementsManager.h"
#include "game/obstacles/HoverWall.h"
#include "game/obstacles/Pulsers.h"
#include "game/obstacles/Slicker.h"
#include "game/player/PlayerInteractions.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "tests/game_obstacles/ObstacleFixture.h"

namespace skyvane {
namespace {

// Prefabs, pools and player are set up afresh for each test, which then drives contacts in one of
// three ways: calling the player's OnTriggerEnter, using Hit to skip the collider lookup, or
// stepping the physics.
class ObstacleFrameworkTest : public test::ObstacleTest {
 protected:
  void SetUp() override {
    // The prefab files have to exist before StartTrack, whose scene names them as pool templates.
    WriteContactMembers();
    WriteObstacle("FragileWall", "HoverWall", "", "[]", /*destroyOnCollision=*/true);
    // The extra fields are appended after the common ones, so playerCollisionEffects appears twice
    // in this object. The test relies on the later list replacing the usual pair of effects.
    WriteObstacle("OneSparkWall", "HoverWall", R"("playerCollisionEffects": [{"prefab": "HitFlash"}])");
    WriteObstacle("PlainWall", "HoverWall", R"("playerCollisionEffects": [])");
    WriteObstacle("NoLanes", "HoverWall", R"("obstaclePositions": [])");
    // A single move position leaves the body without a second point to travel to.
    WriteObstacle("LonelySlicker", "Slicker",
                  R"("mainObject": {"ref": "body"}, "movePositions": [{"ref": "a"}], "moveTime": 0.25)",
                  R"([{"id": "body", "name": "Body"}, {"id": "a", "name": "A", "position": [1, 0, 0]}])");
    auto pools = ContactMemberPools();
    for (const char* extra : {"FragileWall", "OneSparkWall", "PlainWall", "NoLanes", "LonelySlicker"})
      pools.emplace_back(extra, 1);
    StartTrack(pools);
    // The scene's player carries only health and movement, and `player` is not set until
    // StartTrack has run, so the contact handler is added last.
    interactions = player->AddComponent<PlayerInteractions>();
  }

  // An achievements manager counting avoided obstacles: all of them, pulsers only, slickers only.
  AchievementsManager* CountAvoids() {
    // The number is the asset's obstacleType filter: 0 counts any obstacle, 1 pulsers, 2 slickers.
    // The goal of 100 lies far above the three avoids a test makes at most.
    for (auto [id, filter] : {std::pair{"avoid_any", 0}, {"avoid_pulsers", 1}, {"avoid_slickers", 2}}) {
      WriteContent(std::string("resources/") + id + ".json",
                   fmt::format(R"({{"type": "Achievements", "achievementID": "{}", "isIncremental": true,
                       "gameplayType": 7, "obstacleType": {}, "scoreToAchieve": 100}})",
                               id, filter));
    }
    auto* m = sky::GameObject::Create("Achievements")->AddComponent<AchievementsManager>();
    m->isDebug = true;
    // Loading by id needs the asset files written above, so this loop cannot move ahead of them.
    for (const char* id : {"avoid_any", "avoid_pulsers", "avoid_slickers"})
      m->defaultAchievements.push_back(sky::Resources::Load<Achievements>(id));
    Step();
    return m;
  }
  // Reads the score by loading the asset again, which works only because loading returns the same
  // object the manager counts on, not a fresh copy.
  static float Count(const char* id) { return sky::Resources::Load<Achievements>(id)->currentScore; }

  // A trigger volume tagged `tag` on a new child of `parent`, as the track's prefabs carry them.
  static sky::Collider* Volume(sky::Transform* parent, const char* tag) {
    // The tag doubles as the object's name; the contact handler is given the collider and must
    // find the obstacle from its parents.
    sky::GameObject* go = sky::GameObject::Create(tag, parent);
    go->set_tag(tag);
    auto* box = go->AddComponent<sky::BoxCollider>();
    box->set_isTrigger(true);
    return box;
  }

  PlayerInteractions* interactions = nullptr;
};

// Scores carry over from row to row, so the expected values are running totals: 1/1/0 after the
// pulser, 2/1/1 after the slicker and 3/1/1 after the wall.
TEST_F(ObstacleFrameworkTest, AvoidingAPulserOrASlickerAlsoCountsForItsKindWhileAWallCountsOnlyInGeneral) {
  CountAvoids();
  struct Row {
    const char* pool;
    float any, pulsers, slickers;
  };
  float any = 0, pulsers = 0, slickers = 0;
  for (Row row : {Row{"Pulser", 1, 1, 0}, Row{"Slicker", 1, 0, 1}, Row{"HoverWall", 1, 0, 0}}) {
    SCOPED_TRACE(row.pool);
    auto* o = Fetch<BaseObstacle>(row.pool);
    Step();
    // Calling the handler directly means the volume need not overlap the player.
    interactions->OnTriggerEnter(Volume(o->transform(), "Avoid"));
    any += row.any;
    pulsers += row.pulsers;
    slickers += row.slickers;
    EXPECT_FLOAT_EQ(Count("avoid_any"), any);
    EXPECT_FLOAT_EQ(Count("avoid_pulsers"), pulsers);
    EXPECT_FLOAT_EQ(Count("avoid_slickers"), slickers);
    Return(o);
  }
}

// CountAvoids is left out on purpose, so the report finds no manager to go to.
TEST_F(ObstacleFrameworkTest, WithoutAnAchievementsManagerAvoidingReportsNothingAndNothingBreaks) {
  auto* o = Fetch<Pulsers>("Pulser");
  Step();
  o->ObstacleAvoided(player.Get());
  EXPECT_EQ(log.CountLevel(sky::LogLevel::Error), 0);
}

// The volume hangs under the moving body while the Slicker component sits on the prefab root, so
// the lookup has to climb. One hit of 10 takes health from 100 to 90.
TEST_F(ObstacleFrameworkTest, TheHitIsFoundFromAColliderOnAChildOfTheObstacle) {
  auto* slicker = Fetch<Slicker>("Slicker");
  Step();
  // Clearing here leaves only the sounds of the contact itself in the record.
  out.ClearRecords();
  interactions->OnTriggerEnter(Volume(slicker->mainObject.Get(), "Obstacles"));
  EXPECT_FLOAT_EQ(health->currentHealth, 90.0f);
  EXPECT_EQ(EffectsHeard(), std::vector<std::string>{"Sounds/collision_SFX"});
  EXPECT_EQ(ActiveFromPool("HitSpark").size(), 1u);
}

// The hit box spans z 9.75 to 10.25 and the avoid box 11.75 to 12.25. The loop's moves add up to
// 25, carrying the player through both, and the capsule overlaps each box for several steps, so
// the single counts show that only entering matters.
TEST_F(ObstacleFrameworkTest, FlyingThroughAWallHurtsOnceAndPassingItsAvoidVolumeCountsOnce) {
  AchievementsManager* m = CountAvoids();
  ASSERT_NE(m, nullptr);
  // The player as the physics world sees it: a kinematic body with a trigger capsule, flown along +z.
  auto* body = player->AddComponent<sky::Rigidbody>();
  body->set_isKinematic(true);
  body->set_useGravity(false);
  auto* capsule = player->AddComponent<sky::CapsuleCollider>();
  capsule->set_isTrigger(true);
  capsule->set_radius(0.3f);
  capsule->set_height(1.0f);
  player->transform()->set_position({0, 1, 0});

  auto* wall = Fetch<HoverWall>("HoverWall", {0, 1, 10});
  Step();
  // The prefab picks a random lane on start, so the wall is put back in the player's path after
  // its first frame.
  wall->transform()->set_position({0, 1, 10});
  auto* hitBox = wall->gameObject()->AddComponent<sky::BoxCollider>();
  hitBox->set_isTrigger(true);
  hitBox->set_size({4, 4, 0.5f});
  sky::Collider* avoid = Volume(wall->transform(), "Avoid");
  avoid->transform()->set_localPosition({0, 0, 2});
  // The cast is valid because Volume always creates a BoxCollider and merely returns it as its
  // base type.
  static_cast<sky::BoxCollider*>(avoid)->set_size({4, 4, 0.5f});

  for (int i = 0; i < 100; ++i) {
    // Each move is half the depth of a box, so the capsule cannot jump over one between two steps.
    player->transform()->set_position(player->transform()->position() + sky::Vector3(0, 0, 0.25f));
    Step(1, 0.02);
  }
  EXPECT_FLOAT_EQ(health->currentHealth, 90.0f);
  EXPECT_FLOAT_EQ(Count("avoid_any"), 1.0f);
  EXPECT_EQ(ActiveFromPool("HitSpark").size(), 1u);
  EXPECT_TRUE(wall->gameObject()->activeSelf());
}

TEST_F(ObstacleFrameworkTest, AnObstacleSetToGoOnContactIsRemovedAtOnceAndLeavesDebrisWhereItStood) {
  auto* wall = Fetch<HoverWall>("FragileWall", {0, 1, 20});
  Step();
  // Taken after the frame in which a lane may be chosen and before the hit, since the debris must
  // match the final place.
  const sky::Vector3 at = wall->transform()->position();
  Hit(wall);
  EXPECT_FLOAT_EQ(health->currentHealth, 90.0f) << "it still hurts";
  EXPECT_FALSE(wall->gameObject()->activeSelf());
  auto debris = ActiveFromPool("Debris");
  ASSERT_EQ(debris.size(), 1u);
  EXPECT_EQ(debris[0]->transform()->position(), at);
  EXPECT_TRUE(ActiveFromPool("HitSpark").empty());
}

TEST_F(ObstacleFrameworkTest, HitEffectIsTheOnlyOneOfOneAndNoneWithoutEffects) {
  // Standing away from both walls lets the position check tell an effect placed at the player from
  // one placed at the obstacle.
  player->transform()->set_position({0, 2, 18});
  auto* one = Fetch<HoverWall>("OneSparkWall");
  auto* none = Fetch<HoverWall>("PlainWall");
  Step();
  for (int i = 0; i < 3; ++i) Hit(one);
  EXPECT_EQ(ActiveFromPool("HitFlash").size(), 3u);
  for (sky::GameObject* f : ActiveFromPool("HitFlash")) EXPECT_EQ(f->transform()->position(), sky::Vector3(0, 2, 18));
  Hit(none);
  // The three flashes are still active, so a total of three means the wall with an empty list
  // added nothing.
  EXPECT_EQ(ActiveFromPool("HitSpark").size() + ActiveFromPool("HitFlash").size(), 3u);
  EXPECT_EQ(log.CountLevel(sky::LogLevel::Error), 0);
}

TEST_F(ObstacleFrameworkTest, APlayerWithoutHealthOrMovementTakesNothingButTheHitEffectStillShows) {
  sky::GameObject* bare = sky::GameObject::Create("Bystander");
  bare->transform()->set_position({0.5f, 1, 5});
  for (const auto& [name, count] : ContactMemberPools()) {
    // The bullet is pooled alongside the twelve contact members but is the slicker's projectile,
    // so it is left out.
    if (name == "SlickerBullet") continue;
    SCOPED_TRACE(name);
    auto* o = Fetch<BaseObstacle>(name);
    Step();
    o->PlayHitSound();
    o->OnPlayerInteraction(bare);
    auto sparks = ActiveFromPool("HitSpark");
    ASSERT_EQ(sparks.size(), 1u);
    EXPECT_EQ(sparks[0]->transform()->position(), bare->transform()->position());
    // Switching the spark off returns it to the pool; otherwise the next obstacle would find two
    // active.
    sparks[0]->SetActive(false);
    Return(o);
  }
  EXPECT_FLOAT_EQ(health->currentHealth, 100.0f);
}

// With an empty lane list the wall must keep the position it was fetched at, even though its
// prefab asks for a random lane.
TEST_F(ObstacleFrameworkTest, BadSettingsAreReportedAndTheObstacleStaysStill) {
  auto* noLanes = Fetch<HoverWall>("NoLanes", {0, 1, 20});
  Step();
  EXPECT_EQ(noLanes->transform()->position(), sky::Vector3(0, 1, 20));
  EXPECT_TRUE(log.Contains("has no lane positions"));

  auto* lonely = Fetch<Slicker>("LonelySlicker", {0, 1, 30});
  const sky::Vector3 body = lonely->mainObject->localPosition();
  // Sixty frames are one second, four times the 0.25 s moveTime, so any movement would have shown
  // by then.
  Step(60);
  EXPECT_EQ(lonely->mainObject->localPosition(), body) << "one point gives the body nowhere to go";
  EXPECT_TRUE(log.Contains("at least two are needed"));
}

}  // namespace
}  // namespace skyvane
