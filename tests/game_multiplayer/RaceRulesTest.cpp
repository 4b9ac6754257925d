// The race's rules on one device, offline: rank texts, the level order, the spawn record and the checks on a
// record from the other device, the race bar, the end sequences, the countdown against the shared start, the
// end of the race and its end screen, the punch, and the speed bonus a copy takes from its owner.
#include <gtest/gtest.h>

#include "game/core/GameController.h"
#include "game/multiplayer/GameplayControllerMultiplayer.h"
#include "game/multiplayer/LevelManager.h"
#include "game/multiplayer/ObjectsSpawnerMultiplayer.h"
#include "game/multiplayer/PatchManagerMultiplayer.h"
#include "game/multiplayer/PunchMultiplayerMechanic.h"
#include "game/multiplayer/RaceBarController.h"
#include "game/multiplayer/RaceEndObject.h"
#include "game/multiplayer/RaceOverController.h"
#include "game/multiplayer/RaceProtocol.h"
#include "game/multiplayer/RandomObjectProperties.h"
#include "game/player/PlayerMovement.h"
#include "game/track/ObjectPooler.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/realtime/Realtime.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/support/EngineFixture.h"

namespace skyvane {
namespace {

// The base for the rules that need no server. The offline room lets network code run on one
// device, and calls from another player are imitated by delivering them to a view with a chosen
// sender.
class RaceRulesTest : public sky::test::EngineTest {
 protected:
  RaceRulesTest() {
    hub = GameController::Instance();
    hub->selectedGameMode = GameModes::Multiplayer;
    sky::Realtime::CreateOfflineRoom("offline");
  }

  // The number of environments decides which digits a level order may hold: three allow 0 to 2.
  // The length feeds the race bar's shares and the limits on spawn records.
  PatchManagerMultiplayer* Track(int environments, float raceLength = 500.0f) {
    auto* track = sky::GameObject::Create("Track")->AddComponent<PatchManagerMultiplayer>();
    for (int i = 0; i < environments; ++i) track->Environments.push_back("Environments/E" + std::to_string(i));
    track->raceLength = raceLength;
    return track;
  }

  // A racer's avatar: body, capsule and movement; `owner` 0 is this device's own.
  PlayerMovement* Racer(const char* name, sky::Vector3 at, int32_t owner = 0) {
    sky::GameObject* go = sky::GameObject::Create(name);
    // The avatar is built switched off and switched on as the last step, so it becomes active with
    // its view, owner, body and position already in place.
    go->SetActive(false);
    // Layer 8 is the one the punch test selects with the mask 1 << 8; another layer here would put
    // the racers out of that mask.
    go->set_layer(8);
    auto* view = go->AddComponent<sky::NetworkView>();
    // Ids follow the owner: this device's racer is actor 1 with view 1001, and owner 2 gets view
    // 2001. Two racers with the same owner in one test would share an id.
    view->SetViewID(owner == 0 ? 1001 : owner * 1000 + 1);
    view->isMine = owner == 0;
    view->OwnerActorNr = owner == 0 ? 1 : owner;
    auto* body = go->AddComponent<sky::Rigidbody>();
    body->set_useGravity(false);
    // The racing avatar's own body: a capsule along the flight.
    auto* capsule = go->AddComponent<sky::CapsuleCollider>();
    // With its height along the flight, the capsule reaches 0.31 ahead of and behind the racer's
    // position, half of 0.62.
    capsule->set_radius(0.2f);
    capsule->set_height(0.62f);
    capsule->set_direction(2);
    auto* movement = go->AddComponent<PlayerMovement>();
    movement->isMultiplayer = true;
    movement->Velocity = 12.0f;
    movement->RB = body;
    go->transform()->set_position(at);
    go->SetActive(true);
    return movement;
  }

  GameController* hub = nullptr;
};

// The cases pin the exception for 11 to 13 and its repeat in each hundred: 21 ends in 1 and is
// "st", 111 ends in 11 and is "th", 101 ends in 01 and is "st" again. Zero takes "th".
TEST_F(RaceRulesTest, RankTextsFollowTheLastTwoDigits) {
  const struct {
    int32_t num;
    const char* rank;
  } cases[] = {{1, "st"}, {2, "nd"}, {3, "rd"}, {4, "th"}, {11, "th"}, {12, "th"}, {13, "th"},
               {21, "st"}, {22, "nd"}, {23, "rd"}, {111, "th"}, {112, "th"}, {101, "st"}, {0, "th"}};
  for (const auto& c : cases) EXPECT_EQ(GameplayControllerMultiplayer::GetRankString(c.num), c.rank) << c.num;
}

TEST_F(RaceRulesTest, ARandomLevelOrderNeverRepeatsANeighbourAndOneEnvironmentDoesNotHang) {
  Track(3);
  auto* levels = sky::GameObject::Create("Levels")->AddComponent<LevelManager>();
  levels->levelLength = 12;
  // The order is random, so one good result proves little. With three environments, twelve
  // independent draws would avoid equal neighbours with a chance of (2/3)^11, about 1 in 86, so
  // fifty clean orders in a row do not come about by luck.
  for (int round = 0; round < 50; ++round) {
    const std::string order = levels->RandomizeLevel();
    ASSERT_EQ(order.size(), 12u);
    for (size_t i = 0; i < order.size(); ++i) {
      // Each character is the index of one environment, written as a single digit.
      EXPECT_TRUE(order[i] >= '0' && order[i] <= '2') << order;
      if (i > 0) EXPECT_NE(order[i], order[i - 1]) << order;
    }
  }
  // The old track is removed at once rather than at the end of a step, so that the track made next
  // is the one the level manager finds through Instance.
  sky::DestroyImmediate(PatchManagerMultiplayer::Instance.Get());
  Track(1);
  // With a single environment no different neighbour exists, so a loop that draws until the digit
  // changes would not end. The order then repeats index 0 for its full length and a log line tells
  // of it.
  EXPECT_EQ(levels->RandomizeLevel(), std::string(12, '0'));
  EXPECT_TRUE(log.Contains("the race repeats it"));
}

// Three orders are delivered in turn: a bad one, a good one and a second good one. The first must
// leave the way open for the second, and the second must close it for the third.
TEST_F(RaceRulesTest, TheLevelOrderIsTakenOnceFromTheMasterAndOnlyWhenItNamesEnvironments) {
  PatchManagerMultiplayer* track = Track(3);
  sky::GameObject* go = sky::GameObject::Create("Levels");
  auto* view = go->AddComponent<sky::NetworkView>();
  view->SetViewID(2);
  go->AddComponent<LevelManager>();
  Step();
  // Offline the sender stamp is 0: the order is this device's own.
  view->Deliver(race::kSpawnLevel, {std::string("29")});
  EXPECT_TRUE(track->levelData.empty()) << "9 names no environment of three";
  EXPECT_TRUE(log.Contains("names no environment"));
  view->Deliver(race::kSpawnLevel, {std::string("021")});
  EXPECT_EQ(track->levelData, "021");
  // This order would be valid by itself. It is refused only because one is already held, since
  // changing it during a race would change the track under the racers.
  view->Deliver(race::kSpawnLevel, {std::string("120")});
  EXPECT_EQ(track->levelData, "021") << "the race keeps its first order";
}

// The round trip shows that the writer and the reader agree; the list after it shows what the
// reader must turn away, since a record comes from the other device as plain text.
TEST_F(RaceRulesTest, SpawnRecordsReadBackAsWrittenAndAnythingElseIsRefused) {
  RandomObjectProperties r;
  r.ind = 3;
  r.pos = {-0.3f, 0.4f, 131.5f};
  r.objType = ObjectType::Coin;
  RandomObjectProperties back;
  std::string problem;
  ASSERT_TRUE(RandomObjectProperties::FromJson(r.ToJson(), back, problem)) << problem;
  EXPECT_EQ(back.ind, 3);
  EXPECT_EQ(back.objType, ObjectType::Coin);
  EXPECT_EQ(back.pos, r.pos);

  // In order: text that is not JSON, a list instead of an object, a missing index, a negative one,
  // a fractional one, a type beyond 0 to 2, a missing coordinate, a number too large for a float,
  // a coordinate given as text, and a position given as a list.
  const char* refused[] = {
      "not json",
      "[1, 2, 3]",
      R"({"pos": {"x": 0, "y": 0, "z": 10}, "objType": 0})",
      R"({"ind": -1, "pos": {"x": 0, "y": 0, "z": 10}, "objType": 0})",
      R"({"ind": 1.5, "pos": {"x": 0, "y": 0, "z": 10}, "objType": 0})",
      R"({"ind": 1, "pos": {"x": 0, "y": 0, "z": 10}, "objType": 3})",
      R"({"ind": 1, "pos": {"x": 0, "y": 0}, "objType": 0})",
      R"({"ind": 1, "pos": {"x": 0, "y": 0, "z": 1e300}, "objType": 0})",
      R"({"ind": 1, "pos": {"x": "0", "y": 0, "z": 10}, "objType": 0})",
      R"({"ind": 1, "pos": [0, 0, 10], "objType": 0})",
  };
  for (const char* text : refused) {
    // The text is cleared for each case, so a message left by the previous record cannot pass for
    // this one's.
    problem.clear();
    EXPECT_FALSE(RandomObjectProperties::FromJson(text, back, problem)) << text;
    EXPECT_FALSE(problem.empty()) << text;
  }
}

// Adds a pool, a track of length 500 and a spawner to the rules fixture. Records go straight into
// the spawner, and `made` collects what its Spawned event reports, so a dropped record shows as an
// absence there.
class RaceSpawnTest : public RaceRulesTest {
 protected:
  RaceSpawnTest() {
    WriteContent("prefabs/Wall.json", R"({"name": "Wall", "position": [0, 0.5, 0]})");
    WriteContent("prefabs/Coins.json", R"({"name": "Coins", "position": [0, 1.2, 0]})");
    auto* pooler = sky::GameObject::Create("Pooler")->AddComponent<ObjectPooler>();
    PoolData obstacles;
    obstacles.pooltype = "Obstacles";
    obstacles.poolObject.push_back({sky::Resources::LoadPrefab("Wall"), 2});
    PoolData coins;
    coins.pooltype = "Coins";
    coins.poolObject.push_back({sky::Resources::LoadPrefab("Coins"), 2});
    pooler->poolData = {obstacles, coins};
    Track(3, 500.0f);
    sky::GameObject* go = sky::GameObject::Create("Spawner");
    spawner = go->AddComponent<ObjectsSpawnerMultiplayer>();
    // Each list has one entry, so 0 is the only valid index for obstacles and coins. No power-ups
    // are given, which leaves that type without a valid index.
    spawner->totalObstacles = {sky::Resources::LoadPrefab("Wall")};
    spawner->totalCoins = {sky::Resources::LoadPrefab("Coins")};
    spawner->zOffset = 30.0f;
    spawner->Spawned.Add([this](const RandomObjectProperties& p) { made.push_back(p); });
    // One step runs after everything is wired up, so the pooler and the spawner have been through
    // a frame before the first record comes.
    Step();
  }

  ObjectsSpawnerMultiplayer* spawner = nullptr;
  std::vector<RandomObjectProperties> made;
};

TEST_F(RaceSpawnTest, ARecordIsMadeFromThisDevicesPoolAtItsPlace) {
  RandomObjectProperties r;
  r.ind = 0;
  r.objType = ObjectType::Obstacle;
  r.pos = {0.3f, 0.5f, 140.0f};
  ASSERT_TRUE(spawner->SpawnObjectRPC(r.ToJson()));
  ASSERT_EQ(made.size(), 1u);
  // The pool is looked up by the name of an object in it, "Wall", and not by its pooltype,
  // "Obstacles".
  const PoolData* pool = ObjectPooler::Instance->FindPool("Wall");
  ASSERT_NE(pool, nullptr);
  bool placed = false;
  // Which of the pool's walls is taken is left open, so any active one at the record's exact
  // position will do.
  for (const PoolObjectData& entry : pool->poolObject) {
    const sky::GameObject* wall = entry._object.Get();
    placed = placed || (wall && wall->activeInHierarchy() && wall->transform()->position() == r.pos);
  }
  EXPECT_TRUE(placed) << "one of the pool's walls stands where the record says";
}

// Each record here is well formed and would pass the reader; it is the spawner that drops it,
// because its index, type or place does not fit this race.
TEST_F(RaceSpawnTest, RecordsThatNameNothingOrLieOffTheTrackAreDroppedWithALine) {
  const char* bad[] = {
      R"({"ind": 5, "pos": {"x": 0, "y": 0, "z": 100}, "objType": 0})",   // beyond the obstacle list
      R"({"ind": 0, "pos": {"x": 0, "y": 0, "z": 100}, "objType": 1})",   // no power-ups in this race
      R"({"ind": 0, "pos": {"x": 9, "y": 0, "z": 100}, "objType": 2})",   // through the wall
      R"({"ind": 0, "pos": {"x": 0, "y": 0, "z": -40}, "objType": 2})",   // behind the start
      R"({"ind": 0, "pos": {"x": 0, "y": 0, "z": 9000}, "objType": 2})",  // far past the finish
  };
  for (const char* text : bad) EXPECT_FALSE(spawner->SpawnObjectRPC(text)) << text;
  EXPECT_TRUE(made.empty());
  // The counter takes in each dropped record, whether or not it was logged. The sender in the log
  // line is 0 because the method is called directly, with no player behind it.
  EXPECT_EQ(spawner->recordsDropped(), 5);
  EXPECT_TRUE(log.Contains("Dropped a spawn record from player 0"));
  // More than a few bad records do not flood the log.
  for (int i = 0; i < 20; ++i) spawner->SpawnObjectRPC("not json");
  EXPECT_LE(log.Count("Dropped a spawn record"), 5);
  EXPECT_EQ(log.Count("More bad spawn records are dropped without a log line"), 1);
}

// A pointer's place is z / raceLength * maxRectDistance. At z 250 of 500 on a bar of 800 that is
// 400, and at z 600 it is 960: the share is not clamped at the finish.
TEST_F(RaceRulesTest, TheBarPlacesEachRacerByItsShareOfTheRaceAndARaceWithoutLengthMovesNothing) {
  PatchManagerMultiplayer* track = Track(1, 500.0f);
  sky::GameObject* go = sky::GameObject::Create("Bar");
  auto* bar = go->AddComponent<Multiplayer::RaceBarController>();
  bar->maxRectDistance = 800.0f;
  bar->patchManager = track;
  auto* mine = sky::GameObject::CreateWithTransform("You", sky::ComponentTypeOf<sky::RectTransform>());
  auto* theirs = sky::GameObject::CreateWithTransform("Rival", sky::ComponentTypeOf<sky::RectTransform>());
  // The objects were created with a RectTransform as their transform, which is what makes this
  // cast valid; a plain Create would not do.
  bar->playerPointer = static_cast<sky::RectTransform*>(mine->transform());
  bar->opponentPointer = static_cast<sky::RectTransform*>(theirs->transform());
  sky::GameObject* me = sky::GameObject::Create("Me");
  sky::GameObject* rival = sky::GameObject::Create("Other");
  me->transform()->set_position({0, 0, 250});
  rival->transform()->set_position({0, 0, 600});
  bar->SetFollowers(me, rival);
  Step();
  EXPECT_FLOAT_EQ(bar->playerPointer->anchoredPosition().x, 0.0f) << "still until the race binds it";
  // Having followers is not enough: the bar stays at 0 until this call, as the check above shows.
  bar->SetPositionBar(true);
  Step();
  EXPECT_FLOAT_EQ(bar->playerPointer->anchoredPosition().x, 400.0f);
  EXPECT_FLOAT_EQ(bar->opponentPointer->anchoredPosition().x, 960.0f) << "past the finish, past the bar's end";
  bar->SetFollowers(nullptr, nullptr);
  EXPECT_EQ(bar->_player.Get(), me->transform()) << "an absent avatar leaves the bound one";

  // A zero length would mean a division by zero. The pointer keeps its last place, 400, although
  // the racer has moved to z 10, and three steps give a single log line.
  track->raceLength = 0.0f;
  me->transform()->set_position({0, 0, 10});
  Step(3);
  EXPECT_FLOAT_EQ(bar->playerPointer->anchoredPosition().x, 400.0f);
  EXPECT_EQ(log.Count("the race has no length"), 1);
}

TEST_F(RaceRulesTest, ASequencesListenersHearItOnceWithItsResult) {
  auto* over = sky::GameObject::Create("Over")->AddComponent<RaceOverController>();
  sky::GameObject* setPiece = sky::GameObject::Create("Set Piece");
  auto* end = setPiece->AddComponent<RaceEndObject>();
  // The points are children of the set piece, so their places are relative to it. With the piece
  // put at z 100, the last point, at local z 4, lies at 104, where the winner must end up.
  for (float z : {2.0f, 4.0f}) {
    sky::GameObject* p = sky::GameObject::Create("Point", setPiece->transform());
    p->transform()->set_localPosition({0, 1, z});
    end->wayPoints.emplace_back(p->transform());
  }
  // The set piece starts hidden, so the check after StartSequence shows that the sequence itself
  // switches it on.
  setPiece->SetActive(false);
  over->raceEndObject = end;
  over->animationTime = 0.5f;
  over->setPiecePosition = {0, 0, 100};
  std::vector<bool> heard;
  over->onSequenceEnded.Add([&](bool won) { heard.push_back(won); });
  PlayerMovement* winner = Racer("Winner", {0, 0, 95});
  over->StartSequence(winner->gameObject(), true);
  EXPECT_TRUE(setPiece->activeSelf());
  // Sixty steps are about one second, twice the animation time, so the sequence is over by then.
  Step(60);
  ASSERT_EQ(heard, std::vector<bool>{true});
  EXPECT_NEAR(winner->transform()->position().z, 104.0f, 1e-3f) << "at the path's last point";
  // A second end is forced with the opposite result; a listener still attached would add a false
  // to the list.
  over->SequenceEnded(false);
  EXPECT_EQ(heard, std::vector<bool>{true}) << "the listener was dropped after the first sequence";
}

// The start is a moment on the network clock, startTime + timer, and not a countdown run by each
// device. A device that learns of it late shows fewer digits but starts at the same moment.
TEST_F(RaceRulesTest, BothRacersStartWhenTheNetworkClockPassesTheSharedStart) {
  auto* race = sky::GameObject::Create("Race")->AddComponent<GameplayControllerMultiplayer>();
  auto* digits = sky::GameObject::Create("Digits")->AddComponent<sky::Text>();
  sky::GameObject* panel = sky::GameObject::Create("Countdown");
  // The controller is given only the digits. The panel, which must be hidden at the start, is
  // reached as their parent.
  digits->transform()->SetParent(panel->transform());
  race->gameTimer = digits;
  race->timer = 3;
  Step();
  // The other device saw the start late: its countdown is shorter, its start the same.
  race->startTime = sky::Realtime::Time() - 1.0;
  race->startTimer = true;
  Step();
  EXPECT_EQ(digits->text(), "2");
  EXPECT_FALSE(hub->isGameStarted);
  const double start = race->startTime + race->timer;
  while (sky::Realtime::Time() < start - 0.05) Step();
  EXPECT_FALSE(hub->isGameStarted);
  // The loop stops with no more than 0.05 s left, and five steps of 1/60 s, about 0.083 s, carry
  // the clock past the start.
  Step(5);
  EXPECT_TRUE(hub->isGameStarted);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_NEAR(race->raceStartedAt(), start, 0.05);
}

TEST_F(RaceRulesTest, ATieCountsAsSecondAndTheEndScreenTellsTheResult) {
  auto* race = sky::GameObject::Create("Race")->AddComponent<GameplayControllerMultiplayer>();
  sky::GameObject* screen = sky::GameObject::Create("End");
  screen->SetActive(false);
  race->gameoverScreen = screen;
  race->OverTitle = sky::GameObject::Create("Title")->AddComponent<sky::Text>();
  race->scoreText = sky::GameObject::Create("Rank")->AddComponent<sky::Text>();
  race->racePositionText = sky::GameObject::Create("Place")->AddComponent<sky::Text>();
  sky::GameObject* notice = sky::GameObject::Create("Left");
  race->DisconnectObj = notice;
  // Both racers stand at z 40, so the first rank check meets an exact tie. They differ in x, which
  // must not count.
  PlayerMovement* mine = Racer("Mine", {0.25f, 0, 40});
  PlayerMovement* theirs = Racer("Theirs", {-0.25f, 0, 40}, 2);
  race->me = mine->gameObject();
  race->opponent = theirs->gameObject();
  race->player = mine->gameObject();
  Step(2);
  // First place needs a strictly greater z. One unit more, 41 against 40, is enough to change the
  // rank.
  EXPECT_EQ(race->GetPosition(), 2) << "equal z is second place";
  mine->transform()->set_position({0.25f, 0, 41});
  Step(2);
  EXPECT_EQ(race->GetPosition(), 1);

  // Offline the finish is this device's alone: the race is won here, and the screen says so.
  race->HitGameEndRPC();
  EXPECT_TRUE(race->raceEnded());
  EXPECT_TRUE(hub->isGameOver);
  EXPECT_TRUE(screen->activeSelf());
  EXPECT_FALSE(notice->activeSelf());
  EXPECT_EQ(race->OverTitle->text(), race->Won_TitleStr);
  EXPECT_EQ(race->scoreText->text(), "1st");
  EXPECT_TRUE(race->resultReported());
  // The other player going home after the finish changes nothing of it.
  race->OnPlayerLeft();
  EXPECT_EQ(race->OverTitle->text(), race->Won_TitleStr);
  EXPECT_FALSE(notice->activeSelf());
  EXPECT_TRUE(log.Contains("The opponent left after the race was decided"));
}

TEST_F(RaceRulesTest, APunchPushesTheRacerItMeetsOnlyFromItsOwnerAndNotTooOften) {
  // The puncher is the other player's avatar, view 2001 owned by actor 2, and the target is this
  // device's own, view 1001. Ownership is checked against the sender stamped on each delivered
  // call.
  PlayerMovement* puncher = Racer("Puncher", {0, 1, 50}, 2);
  PlayerMovement* target = Racer("Target", {0, 1, 50.8f});
  auto* punch = puncher->gameObject()->AddComponent<PunchMultiplayerMechanic>();
  punch->LayerToInteract = 1 << 8;
  // The offset puts the cast's origin at z 50.6, just 0.2 short of the target at 50.8.
  punch->BoxCastOffset = {0, 0, 0.6f};
  punch->punchCooldown = 5.0f;
  Step(2);
  sky::NetworkView* view = puncher->GetComponent<sky::NetworkView>();

  // A "Punch" from someone who does not own the avatar plays nothing.
  view->Deliver(race::kPunch, {}, sky::RpcInfo{7, 0});
  EXPECT_EQ(punch->punchesPlayed(), 0);
  EXPECT_TRUE(log.Contains("the avatar is not theirs"));

  // Its owner's punch meets the racer in front, which is pushed back for four seconds.
  view->Deliver(race::kPunch, {}, sky::RpcInfo{2, 0});
  EXPECT_EQ(punch->punchesPlayed(), 1);
  EXPECT_TRUE(log.Contains("Punched Target"));
  EXPECT_TRUE(target->_allowObstacleEffect);
  EXPECT_EQ(target->_currDir, PushDirection::Back);

  // A flood within the cooldown is ignored, with one line.
  for (int i = 0; i < 20; ++i) view->Deliver(race::kPunch, {}, sky::RpcInfo{2, 0});
  EXPECT_EQ(punch->punchesPlayed(), 1);
  EXPECT_EQ(log.Count("too soon after the last punch"), 1);

  // After the cooldown, a punch naming a racer far off is not a hit here; one that names the racer in reach is.
  Step(static_cast<int>(5.1 * 60));
  // The target is placed again explicitly, since the push may have moved it. At z 58 it is 8 units
  // from where the puncher was put.
  target->transform()->set_position({0, 1, 58});
  Step();
  // The argument is the target's view id, the 1001 given by Racer. The punch is still played, so
  // the count rises to 2, but naming a racer does not replace the reach check here, and the hit
  // count stays at 1.
  view->Deliver(race::kPunch, {1001}, sky::RpcInfo{2, 0});
  EXPECT_EQ(punch->punchesPlayed(), 2);
  EXPECT_EQ(log.Count("Punched Target"), 1);
  EXPECT_TRUE(log.Contains("out of reach here"));
}

TEST_F(RaceRulesTest, ACopyTakesItsOwnersSpeedBonusOnceAndNothingElse) {
  PlayerMovement* copy = Racer("Copy", {0, 1, 10}, 2);
  PlayerMovement* mine = Racer("Mine", {0, 1, 10});
  Step();
  // The speed is read after the step and compared later, so the checks depend on the change alone
  // and not on the starting value.
  const float before = copy->Velocity;
  sky::NetworkView* copyView = copy->GetComponent<sky::NetworkView>();
  // Each row breaks one rule: a sender who is not the avatar's owner, a bonus far too large, and a
  // bonus for the avatar this device itself controls.
  const struct {
    sky::NetworkView* view;
    float bonus;
    int32_t sender;
    const char* why;
  } refused[] = {
      {copyView, 0.5f, 3, "the avatar is not theirs"},
      {copyView, 25.0f, 2, "the bonus is out of range"},
      {mine->GetComponent<sky::NetworkView>(), 0.5f, 2, "own avatar takes no bonus"},
  };
  for (const auto& r : refused) {
    r.view->Deliver(race::kSetSpeed, {r.bonus}, sky::RpcInfo{r.sender, 0});
    EXPECT_TRUE(log.Contains(r.why)) << r.why;
  }
  EXPECT_FLOAT_EQ(copy->Velocity, before);
  // Two equal bonuses from the rightful owner raise the speed by 0.5 and not by 1. That the first
  // is accepted also shows that the refused calls did not use up the copy's one bonus.
  copyView->Deliver(race::kSetSpeed, {0.5f}, sky::RpcInfo{2, 0});
  copyView->Deliver(race::kSetSpeed, {0.5f}, sky::RpcInfo{2, 0});
  EXPECT_FLOAT_EQ(copy->Velocity, before + 0.5f) << "the bonus comes once";
}

}  // namespace
}  // namespace skyvane
