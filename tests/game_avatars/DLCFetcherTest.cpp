// Until avatars are downloaded, the player wears its built-in rig; dressing it starts a single-player run.
#include <gtest/gtest.h>

#include "game/avatars/DLCFetcher.h"
#include "game/core/GameController.h"
#include "tests/support/EngineFixture.h"

namespace skyvane {
namespace {

// The tests share one small avatar, built as Player, Character, Hips and then the pelvis, and
// differ only in the race flag. The fetcher does its dressing when the engine steps, not when it
// is added, so a test can check the hub before and after Step.
class DLCFetcherTest : public sky::test::EngineTest {
 protected:
  DLCFetcher* MakeAvatar(bool race) {
    sky::LayerMask::SetLayerName(8, "Player");
    auto* avatar = sky::GameObject::Create("Player");
    auto* rig = sky::GameObject::Create("Character", avatar->transform());
    auto* hips = sky::GameObject::Create("Hips", rig->transform());
    sky::GameObject::Create(DLCFetcher::kPelvisName, hips->transform());
    auto* fetcher = avatar->AddComponent<DLCFetcher>();
    // Set after AddComponent but before the first Step, which is when the fetcher acts on them.
    fetcher->LocalCharacter = rig;
    fetcher->isMultiplayer = race;
    return fetcher;
  }
};

TEST_F(DLCFetcherTest, SinglePlayRunStartsOnceTheRigIsDressed) {
  GameController* gc = GameController::Instance();
  DLCFetcher* fetcher = MakeAvatar(false);
  // Still false here, which ties the start to the step and not to building the avatar.
  EXPECT_FALSE(gc->isGameStarted);
  Step();
  EXPECT_TRUE(gc->isGameStarted);
  const Character& c = fetcher->CurrentCharacter();
  ASSERT_TRUE(c.MainCharacter);
  EXPECT_EQ(c.MainCharacter->name(), "Character");
  ASSERT_TRUE(c.Pelvis) << "the pelvis is found below the rig, at any depth";
  EXPECT_EQ(c.Pelvis->name(), DLCFetcher::kPelvisName);
}

TEST_F(DLCFetcherTest, RaceAvatarIsDressedWithoutStartingTheRun) {
  GameController* gc = GameController::Instance();
  MakeAvatar(true);
  // The same single step that starts the single-player run above, so a false flag afterwards does
  // not just mean it was checked too early.
  Step();
  EXPECT_FALSE(gc->isGameStarted) << "a race starts on its countdown, not when an avatar is dressed";
}

}  // namespace
}  // namespace skyvane
