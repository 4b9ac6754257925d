// The race scene's handler against the real room server: this engine's player creates the room and waits,
// an opponent (a second client in the same process) joins, each side's avatar is created at its start, and
// the opponent's leaving ends the race; with nobody coming, the wait ends and the player goes back to the
// browser with a message.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/core/LoadingHelper.h"
#include "game/multiplayer/CurrentRoom.h"
#include "game/multiplayer/GameplayControllerMultiplayer.h"
#include "game/multiplayer/MultiplayerHandler.h"
#include "game/multiplayer/RaceProtocol.h"
#include "game/identity/SSOHelper.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/RealtimeClient.h"
#include "platform/ui/Text.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/RoomServices.h"

namespace skyvane {
namespace {

// Plays the second player's side without a scene of its own: remote creations are kept in
// `created` for the test to poll, while calls, removals and movements are dropped. One object
// serves as both callback target and object sink, so it has to outlive the waits that pump its
// client.
class Opponent : public sky::RealtimeCallbacks, public sky::RealtimeObjectSink {
 public:
  std::vector<sky::roommsg::Instantiate> created;
  void OnRemoteCall(const sky::roommsg::Rpc&) override {}
  void OnRemoteInstantiate(const sky::roommsg::Instantiate& m) override { created.push_back(m); }
  void OnRemoteDestroy(int32_t, int32_t) override {}
  void OnRemoteTransforms(int32_t, double, const std::vector<sky::roommsg::TransformRecord>&) override {}
};

// One room server is started for the whole suite and shared by its tests, while the scene objects
// are built again for each test. Tests here must not rely on the server being empty.
class MultiplayerHandlerTest : public sky::test::EngineTest {
 protected:
  static void SetUpTestSuite() { server_ = new sky::test::RoomServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  MultiplayerHandlerTest() {
    WriteContent("resources/CurrentRoom.json", R"({"type": "CurrentRoom"})");
    WriteContent("prefabs/Racer.json", R"({"name": "Racer", "components": [{"type": "NetworkView"}]})");
    setenv("SKYVANE_ROOM_SERVER_URL", server_->url().c_str(), 1);
    // The room to join and the return message are reached through a shared object, so both are
    // emptied before the handler exists. A leftover room would make the handler join instead of
    // create, and a leftover message would end the wait in the no-opponent test at once.
    CurrentRoom::Shared()->roomInfo.reset();
    CurrentRoom::Shared()->returnMessage.reset();
    sso = sky::GameObject::Create("SSO")->AddComponent<SSOHelper>();
    sso->Username = "Ada";
    sky::GameObject* raceObject = sky::GameObject::Create("Race");
    raceObject->AddComponent<sky::NetworkView>()->SetViewID(1);
    race = raceObject->AddComponent<GameplayControllerMultiplayer>();
    sky::GameObject* overlay = sky::GameObject::Create("Loading");
    loading = overlay->AddComponent<LoadingHelper>();
    loading->loadingText = sky::GameObject::Create("Loading Text")->AddComponent<sky::Text>();
    loading->statusText = sky::GameObject::Create("Status")->AddComponent<sky::Text>();
    race->loadingScreen = loading;
    endScreen = sky::GameObject::Create("End");
    endScreen->SetActive(false);
    race->gameoverScreen = endScreen;
  }
  ~MultiplayerHandlerTest() override { unsetenv("SKYVANE_ROOM_SERVER_URL"); }

  // The fields are set before the test's first Step, so the handler is stepped only with this
  // prefab and these times. The short message time keeps the tests quick.
  MultiplayerHandler* AddHandler(float waitSeconds = 60) {
    auto* handler = sky::GameObject::Create("Handler")->AddComponent<MultiplayerHandler>();
    handler->playerResource = "Racer";
    handler->opponentWaitSeconds = waitSeconds;
    handler->messageSeconds = 0.5f;
    return handler;
  }

  // Steps this engine (and pumps the opponent) until `done`, for at most ~10 s of real time.
  bool RunUntil(const std::function<bool()>& done, sky::RealtimeClient* opponent = nullptr) {
    // The condition is checked after both sides have moved on, so it sees the result of the
    // current round. The sleep gives the server real time to answer. The opponent's client is
    // driven by Pump alone, so a wait that depends on it must be given the opponent.
    for (int i = 0; i < 2000; ++i) {
      Step();
      if (opponent) opponent->Pump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::string Shown() const { return loading->loadingText->text(); }

  static sky::test::RoomServer* server_;
  SSOHelper* sso = nullptr;
  GameplayControllerMultiplayer* race = nullptr;
  LoadingHelper* loading = nullptr;
  sky::GameObject* endScreen = nullptr;
};

sky::test::RoomServer* MultiplayerHandlerTest::server_ = nullptr;

TEST_F(MultiplayerHandlerTest, BothPlayersGetTheirAvatarsAtTheirStartsAndTheOpponentLeavingEndsTheRace) {
  ASSERT_TRUE(server_->ok());
  AddHandler();
  // Once this text is shown the room exists, which the checks on the current room and the
  // opponent's join below depend on.
  ASSERT_TRUE(RunUntil([&] { return Shown() == MultiplayerHandler::kWaitingForPlayer; }));
  EXPECT_TRUE(log.Contains("I am connected to Master"));
  EXPECT_TRUE(log.Contains("I have created a room"));
  sky::RealtimeRoom* room = sky::Realtime::CurrentRoom();
  ASSERT_NE(room, nullptr);
  // The name is built from the user name set in the fixture: "Ada" gives "Ada's Room".
  EXPECT_EQ(room->Name, "Ada's Room");

  sky::RealtimeClientOptions options;
  options.serverUrl = server_->url();
  options.nickName = "Bo";
  sky::RealtimeClient opponent(options);
  Opponent heard;
  // Both registrations come before Connect, so the creation of the master's avatar cannot arrive
  // while nobody is recording it.
  opponent.AddCallbackTarget(&heard);
  opponent.SetObjectSink(&heard);
  opponent.Connect();
  ASSERT_TRUE(RunUntil([&] { return opponent.state() == sky::ClientState::ConnectedToMaster; }, &opponent));
  sky::RoomInfo target;
  // Both clients live in one process, so the room's Id is read straight from this engine's client
  // and the opponent needs no lobby list.
  target.Id = sky::Realtime::Client()->Room()->Id;
  opponent.JoinRoom(target);
  // Both halves are needed: `created` is filled over the network and `player` on this engine, in
  // no fixed order, and the lines below index the one and dereference the other.
  ASSERT_TRUE(RunUntil([&] { return !heard.created.empty() && race->player; }, &opponent));

  // The master's avatar starts left of the middle, ten metres in, owned by its creator.
  EXPECT_FLOAT_EQ(heard.created[0].position[0], -0.25f);
  EXPECT_FLOAT_EQ(heard.created[0].position[2], 10.0f);
  EXPECT_EQ(race->player->transform()->position().x, -0.25f);
  EXPECT_TRUE(race->player->GetComponent<sky::NetworkView>()->IsMine());
  // The ready count is the server's; the opponent counts itself too.
  opponent.CountRoomProperty(MultiplayerHandler::kAddedPlayers);
  ASSERT_TRUE(RunUntil([&] {
    const sky::RpcValue* v = sky::Realtime::CurrentRoom()->GetProperty(MultiplayerHandler::kAddedPlayers);
    return v && sky::RpcValueToString(*v) == "2";
  }, &opponent));
  EXPECT_TRUE(sky::Realtime::CurrentRoom()->GetProperty(race::kStartTime));

  // The opponent's avatar arrives here as someone else's.
  sky::roommsg::Instantiate theirs;
  theirs.prefab = "Racer";
  // The id comes from the opponent's own allocation and is kept in the message, because the wait
  // below finds the copy by it among the scene's other views, such as the race's view 1.
  theirs.viewId = opponent.AllocateViewIds(1);
  theirs.position = {0.25f, 0, 10};
  opponent.SendInstantiate(theirs);
  sky::NetworkView* copy = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    for (sky::NetworkView* v : sky::FindObjectsOfType<sky::NetworkView>()) {
      if (v->ViewID == theirs.viewId) copy = v;
    }
    return copy != nullptr;
  }, &opponent));
  EXPECT_FALSE(copy->IsMine());
  EXPECT_FLOAT_EQ(copy->transform()->position().x, 0.25f);

  opponent.LeaveRoom();
  ASSERT_TRUE(RunUntil([&] { return endScreen->activeSelf(); }, &opponent));
  EXPECT_TRUE(log.Contains("Player left please go to main menu"));
  // Ending the race must also take this engine off the network, not just show the end screen.
  EXPECT_TRUE(sky::Realtime::OfflineMode()) << "the player's client disconnected";
}

TEST_F(MultiplayerHandlerTest, NobodyComingEndsTheWaitWithAMessageAndTheWayBackToTheBrowser) {
  ASSERT_TRUE(server_->ok());
  // Two seconds can run out within RunUntil's limit; the default of 60 could not.
  AddHandler(/*waitSeconds=*/2);
  ASSERT_TRUE(RunUntil([&] { return CurrentRoom::Shared()->returnMessage.has_value(); }));
  EXPECT_EQ(*CurrentRoom::Shared()->returnMessage, MultiplayerHandler::kNoOpponent);
  EXPECT_EQ(loading->statusText->text(), MultiplayerHandler::kNoOpponent);
}

// The join is made to fail with an Id that belongs to no room. Because roomInfo is set, the
// handler joins rather than creates.
TEST_F(MultiplayerHandlerTest, AFullRoomShowsTheConnectionFailure) {
  ASSERT_TRUE(server_->ok());
  sky::RoomInfo gone;
  gone.Id = "no-such-room";
  CurrentRoom::Shared()->roomInfo = gone;
  AddHandler();
  ASSERT_TRUE(RunUntil([&] { return loading->statusText->text() == MultiplayerHandler::kConnectionFailure; }));
  EXPECT_EQ(Shown(), MultiplayerHandler::kGoToMainMenu);
  EXPECT_FALSE(CurrentRoom::Shared()->roomInfo.has_value()) << "cleared once the join was sent";
}

}  // namespace
}  // namespace skyvane
