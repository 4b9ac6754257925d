// What touching each contact obstacle does: damage or a shove (and when the shield or the race changes that),
// its hit sound, its lane, and whether it stays with a hit effect or goes with its debris.
#include <gtest/gtest.h>

#include <set>

#include "game/obstacles/SpaceCraft.h"
#include "tests/game_obstacles/ObstacleFixture.h"

namespace skyvane {
namespace {

// Side stands for both Left and Right, since a side pusher may shove either way on a given hit,
// while Up is a single fixed direction.
enum class Push { None, Side, Up };

// One row of expected behaviour per pool. The tests loop over the rows, so a new contact obstacle
// is covered by adding its row here.
struct Member {
  const char* pool;
  // Holds only for an unshielded player in Endless. The race and the shield each cancel the
  // damage.
  bool damages;
  Push push;
  // Matters only while the shield is up, and only for a row whose push is not None.
  bool pushesShielded;
  const char* clip;
  // A lane member replaces its x with -0.85, 0 or 0.85 on activation in Endless, and keeps the x
  // it was given in the race.
  bool lane;
  // True when DestroyObstacle leaves a newly made Debris at the scene root, false when the debris
  // is taken from the pool.
  bool copiesDebris;
};

// The order matters: two tests below pick TurbineFan and LoftyBot1 by index, as rows 5 and 6.
// Append new rows at the end, or change those indices with them.
const Member kMembers[] = {
    {"Pulser", true, Push::None, false, "collision_SFX", false, false},
    {"Blade", true, Push::None, false, "SingleBladeHit", false, false},
    {"Slicker", true, Push::None, false, "collision_SFX", false, false},
    {"SpaceCraft", false, Push::Side, false, "MetalHit", true, true},
    {"HoverWall", true, Push::None, false, "collision_SFX", true, false},
    {"TurbineFan", false, Push::Side, true, "MetalHit", true, false},
    {"LoftyBot1", false, Push::Side, false, "Bodyhit", true, false},
    {"LoftyBot2", true, Push::None, false, "Drillhit", true, false},
    {"JumpBot", false, Push::Up, false, "MetalHit", true, false},
    {"Destructor", false, Push::Side, false, "collision_SFX", true, false},
    {"XLiquidBarrel", false, Push::Side, false, "MetalHit", true, false},
    {"MineBomb", true, Push::None, false, "collision_SFX", false, false},
};

class ContactObstaclesTest : public test::ObstacleTest {
 protected:
  void SetUp() override {
    // The prefabs have to be written before StartTrack sets up pools that name them.
    WriteContactMembers();
    StartTrack(ContactMemberPools());
  }

  // Hands out a member and lets its first frame run, as happens before the player can reach it.
  BaseObstacle* Place(const Member& m) {
    BaseObstacle* o = Fetch<BaseObstacle>(m.pool);
    Step();
    return o;
  }

  // Full health lets a single hit be read as 90 of 100, and clearing the push flag means that a
  // later true can only come from the next hit. Velocity is left alone, so tests that check it set
  // it themselves.
  void ResetPlayer(bool shielded) {
    health->currentHealth = health->totalHealth;
    health->isInvincible = shielded;
    movement->_allowObstacleEffect = false;
  }
};

TEST_F(ContactObstaclesTest, EachMemberDamagesOrShovesAsItsKindSaysWithItsOwnSound) {
  struct Scenario {
    GameModes mode;
    bool shielded;
  };
  for (const Member& m : kMembers) {
    for (Scenario s : {Scenario{GameModes::Endless, false}, {GameModes::Endless, true}, {GameModes::Multiplayer, false}}) {
      SCOPED_TRACE(fmt::format("{} in mode {} {}", m.pool, static_cast<int>(s.mode), s.shielded ? "shielded" : ""));
      SetMode(s.mode);
      BaseObstacle* o = Place(m);
      ASSERT_NE(o, nullptr);
      ResetPlayer(s.shielded);
      // Dropping what was recorded during the spawn frame leaves only the sound of the hit in
      // EffectsHeard.
      out.ClearRecords();

      Hit(o);

      // All three conditions must hold for the hit to cost 10 health: a Blade takes 100 to 90 in
      // Endless, but leaves 100 when the player is shielded or in the race.
      const bool damaged = m.damages && s.mode == GameModes::Endless && !s.shielded;
      EXPECT_FLOAT_EQ(health->currentHealth, damaged ? 90.0f : 100.0f);
      // The mode plays no part here, so a member that shoves in Endless shoves in the race as
      // well.
      const bool pushed = m.push != Push::None && (!s.shielded || m.pushesShielded);
      EXPECT_EQ(movement->_allowObstacleEffect, pushed);
      // The sound is expected exactly once in every scenario, even where the hit neither damages
      // nor shoves.
      EXPECT_EQ(EffectsHeard(), std::vector<std::string>{std::string("Sounds/") + m.clip});
      Return(o);
      Step(2);  // the push (0.02 s) ends
    }
  }
}

TEST_F(ContactObstaclesTest, SidePushersShoveBothWaysForAMomentAndTheJumpBotAlwaysUp) {
  for (const Member& m : kMembers) {
    if (m.push == Push::None) continue;
    SCOPED_TRACE(m.pool);
    BaseObstacle* o = Place(m);
    std::set<PushDirection> seen;
    // The side is drawn per hit, so it takes many hits to see both Left and Right in the set.
    for (int i = 0; i < 24; ++i) {
      ResetPlayer(false);
      // Lifting Velocity 3 above the set speed makes the restore visible. If the two were equal
      // beforehand, the check after the push would pass without any reset.
      movement->Velocity = movement->LastSetVelocity + 3.0f;
      Hit(o);
      ASSERT_TRUE(movement->_allowObstacleEffect);
      seen.insert(movement->_currDir);
      Step(2);
      EXPECT_FALSE(movement->_allowObstacleEffect) << "a contact shoves for 0.02 s";
      EXPECT_FLOAT_EQ(movement->Velocity, movement->LastSetVelocity) << "the push's end restores the set speed";
    }
    if (m.push == Push::Up) {
      EXPECT_EQ(seen, (std::set<PushDirection>{PushDirection::Up}));
    } else {
      EXPECT_EQ(seen, (std::set<PushDirection>{PushDirection::Left, PushDirection::Right}));
    }
    Return(o);
  }
}

TEST_F(ContactObstaclesTest, AFanShovesAShieldedPlayerAndStillEndsThePushWithTheSetSpeed) {
  auto* fan = static_cast<BaseObstacle*>(Place(kMembers[5]));
  auto* bot = static_cast<BaseObstacle*>(Place(kMembers[6]));
  // The shield stays up for both hits, so the differing results come from the obstacles alone.
  ResetPlayer(/*shielded=*/true);
  // The bot goes first because it must leave the flag false. The true seen after the fan's hit is
  // then the fan's own doing.
  Hit(bot);
  EXPECT_FALSE(movement->_allowObstacleEffect) << "LoftyBot1 does not shove through a shield";
  movement->Velocity = movement->LastSetVelocity + 3.0f;
  Hit(fan);
  EXPECT_TRUE(movement->_allowObstacleEffect) << "the fan's draught gets through";
  Step(2);
  EXPECT_FALSE(movement->_allowObstacleEffect);
  EXPECT_FLOAT_EQ(movement->Velocity, movement->LastSetVelocity)
      << "a push on an invincible player still resets Velocity when it ends";
}

TEST_F(ContactObstaclesTest, TheSecondHitEntryShovesOnlyWithoutInvincibilityAndAlwaysShowsAnEffect) {
  struct Row {
    // Refers into kMembers, which outlives every row, so nothing is copied.
    const Member& member;
    bool invincible;
    bool pushed;
    size_t effects;
  };
  // Without invincibility the hit reaction shows its own effect as well, so there are two.
  for (Row row : {Row{kMembers[5], true, false, 1}, Row{kMembers[5], false, true, 2}, Row{kMembers[6], true, false, 1},
                  Row{kMembers[6], false, true, 2}}) {
    SCOPED_TRACE(fmt::format("{} invincible {}", row.member.pool, row.invincible));
    BaseObstacle* o = Place(row.member);
    // The player's own shield is off in every row, which leaves the argument of ObstacleSetup as
    // the only source of invincibility.
    ResetPlayer(false);
    o->ObstacleSetup(player.Get(), row.invincible);
    // Through this entry even the fan is held back by invincibility, unlike its ordinary contact,
    // which shoves a shielded player.
    EXPECT_EQ(movement->_allowObstacleEffect, row.pushed);
    auto sparks = ActiveFromPool("HitSpark");
    EXPECT_EQ(sparks.size(), row.effects);
    // Effects still active would be counted again in the next row, so they are put away here.
    for (sky::GameObject* s : sparks) s->SetActive(false);
    EXPECT_TRUE(o->gameObject()->activeSelf());
    Return(o);
    Step(2);
  }
}

TEST_F(ContactObstaclesTest, LaneMembersPickALaneOnEveryActivationOutsideTheRaceOnly) {
  const std::set<float> lanes{-0.85f, 0.0f, 0.85f};
  for (GameModes mode : {GameModes::Endless, GameModes::Multiplayer}) {
    SetMode(mode);
    for (const Member& m : kMembers) {
      SCOPED_TRACE(fmt::format("{} mode {}", m.pool, static_cast<int>(mode)));
      std::set<float> seen;
      // One activation shows one lane, so many are needed before all three values can be expected
      // in the set.
      for (int i = 0; i < 24; ++i) {
        BaseObstacle* o = Place(m);
        seen.insert(o->transform()->position().x);
        EXPECT_FLOAT_EQ(o->transform()->position().z, 20.0f) << "only x changes";
        Return(o);
      }
      if (m.lane && mode == GameModes::Endless) {
        // The sets are compared exactly, so each lane member must reach all three lanes and no
        // other x, not even one that differs by rounding.
        EXPECT_EQ(seen, lanes);
      } else {
        EXPECT_EQ(seen, std::set<float>{0.0f});
      }
    }
  }
}

TEST_F(ContactObstaclesTest, AMemberThatStaysShowsTheFirstHitEffectAtThePlayerAndLeavesDebrisWhenDestroyed) {
  // The player stands at z 19 and the obstacles at z 20, so an effect placed at the obstacle
  // cannot pass for one placed at the player.
  player->transform()->set_position({0.85f, 1.5f, 19.0f});
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.pool);
    BaseObstacle* o = Place(m);
    // The refill matters: three hits of 10 from each of the six damaging rows would come to 180,
    // more than the player's 100.
    ResetPlayer(false);
    for (int hit = 0; hit < 3; ++hit) Hit(o);
    EXPECT_TRUE(o->gameObject()->activeInHierarchy()) << "it stays and can hit again";
    auto sparks = ActiveFromPool("HitSpark");
    ASSERT_EQ(sparks.size(), 3u) << "one effect per contact, always the first of the two";
    EXPECT_TRUE(ActiveFromPool("HitFlash").empty());
    for (sky::GameObject* s : sparks) EXPECT_EQ(s->transform()->position(), player->transform()->position());
    for (sky::GameObject* s : sparks) s->SetActive(false);

    // Read before the destruction, because a lane member may stand at any of three x values and
    // the debris must appear at that very spot.
    const sky::Vector3 at = o->transform()->position();
    o->DestroyObstacle();
    EXPECT_FALSE(o->gameObject()->activeSelf());
    if (m.copiesDebris) {
      EXPECT_TRUE(ActiveFromPool("Debris").empty());
      sky::GameObject* copy = nullptr;
      // The missing parent is what tells a fresh copy from pooled debris of the same name.
      sky::ForEachSceneObject(false, [&](sky::GameObject* go) {
        if (go->name() == "Debris" && !go->transform()->parent()) copy = go;
      });
      ASSERT_NE(copy, nullptr) << "a fresh copy left at the scene root";
      EXPECT_EQ(copy->transform()->position(), at);
      sky::Destroy(copy);
    } else {
      auto debris = ActiveFromPool("Debris");
      ASSERT_EQ(debris.size(), 1u);
      EXPECT_EQ(debris[0]->transform()->position(), at);
      EXPECT_TRUE(sky::Quaternion::Angle(debris[0]->transform()->rotation(), sky::Quaternion::identity()) < 0.01f);
      // Put away so that the next member again finds exactly one active Debris.
      debris[0]->SetActive(false);
    }
    Return(o);
    Step();
  }
}

}  // namespace
}  // namespace skyvane
