// The race scene on the game's built content against the real room server, with the other racer played by a
// bare client of the room's protocol: what an honest race does when the other side leaves, drops for a moment,
// never starts the race, or turns hostile (ends the race for itself from afar, forges spawn records, punches
// with someone else's avatar or floods punches), and when the room server goes away.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "game/core/GameController.h"
#include "game/multiplayer/CurrentRoom.h"
#include "game/multiplayer/GameplayControllerMultiplayer.h"
#include "game/multiplayer/MultiplayerHandler.h"
#include "game/multiplayer/ObjectsSpawnerMultiplayer.h"
#include "game/multiplayer/RaceProtocol.h"
#include "game/multiplayer/RoomUIController.h"
#include "game/player/PlayerMovement.h"
#include "platform/core/Core.h"
#include "platform/prefs/DataDirectory.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/Realtime.h"
#include "platform/realtime/RealtimeClient.h"
#include "platform/realtime/WebSocketLink.h"
#include "platform/ui/Text.h"
#include "tests/realtime_online/OnlineClients.h"
#include "tests/support/EngineFixture.h"

namespace skyvane {
namespace {

namespace fs = std::filesystem;
using sky::test::TestClient;

const fs::path kContent = SKY_BUILT_CONTENT;
constexpr int32_t kRaceView = 1;
constexpr int32_t kSpawnerView = 3;

double Now() { return sky::SteadySeconds(); }

// The other racer, as a bare client: its avatar is a networked object it moves by transform batches.
struct Rival {
  explicit Rival(const std::string& url) : client(url, "Rival") {}
  TestClient client;
  sky::Vector3 position{0.25f, 1.0f, 10.0f};
  float speed = 0.0f;
  double nextBatch = 0;
  int32_t view = 0;

  sky::RealtimeClient* operator->() { return client.client.get(); }
  void CreateAvatar() {
    sky::roommsg::Instantiate inst;
    inst.prefab = "PlayerMultiplayer";
    inst.viewId = view = client->AllocateViewIds(1);
    inst.position = {position.x, position.y, position.z};
    client->SendInstantiate(inst);
    client->CountRoomProperty(race::kAddedPlayers);
  }
  void Drive(double dt) {
    position.z += speed * static_cast<float>(dt);
    client->Pump();
    if (view == 0 || Now() < nextBatch || client->state() != sky::ClientState::InRoom) return;
    nextBatch = Now() + 0.05;
    sky::roommsg::TransformRecord r;
    r.viewId = view;
    r.position = {position.x, position.y, position.z};
    r.velocity = {0, 0, speed};
    client->QueueTransform(r);
    client->FlushTransforms();
  }
  void Call(int32_t view, const std::string& method, const sky::RpcArgs& args, sky::RpcTarget target) {
    client->SendRpc(view, method, args, static_cast<int32_t>(target));
  }
};

class RacePeerFaultsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new sky::test::RoomServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  RacePeerFaultsTest() {
    sky::Content::SetRoots({kContent.string()});
    sky::PlayerPrefs::Close();
    sky::SetUserDataDirectory(data_.path() / "userdata");
    engine_ = std::make_unique<sky::Engine>();
    sky::ProjectSettings::Load();
    hub = GameController::Instance();
    hub->selectedGameMode = GameModes::Multiplayer;
    CurrentRoom::Shared()->roomInfo.reset();
    CurrentRoom::Shared()->returnMessage.reset();
  }
  ~RacePeerFaultsTest() override {
    engine_.reset();
    sky::PlayerPrefs::Close();
    unsetenv("SKYVANE_ROOM_SERVER_URL");
  }

  // Real-time frames (the race runs on the network clock), the rival driven alongside, until `done` or
  // `seconds` of real time.
  template <class F>
  bool Run(F done, double seconds, Rival* rival = nullptr) {
    const double until = Now() + seconds;
    double last = Now();
    while (Now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(8));
      const double now = Now();
      const double dt = std::min(0.05, now - last);
      last = now;
      engine_->Step(dt);
      if (rival) rival->Drive(dt);
      if (done()) return true;
    }
    return false;
  }

  // This device makes the room and the rival joins it; both avatars stand at the start and the countdown,
  // made short, has run out.
  void StartRace(const std::string& url, Rival& rival, bool hostHere = true) {
    setenv("SKYVANE_ROOM_SERVER_URL", url.c_str(), 1);
    sky::SceneManager::LoadScene(race::kRaceScene);
    ASSERT_TRUE(Run([&] { return Controller() != nullptr; }, 10));
    Controller()->timer = 2;
    Controller()->startTimeWaitSeconds = 3;
    if (MultiplayerHandler* handler = sky::FindObjectOfType<MultiplayerHandler>()) handler->messageSeconds = 0.3f;
    ASSERT_TRUE(rival->Connect());
    ASSERT_TRUE(Run([&] { return sky::Realtime::InRoom() && rival->state() == sky::ClientState::ConnectedToMaster; }, 15,
                    &rival));
    sky::RoomInfo room;
    room.Id = sky::Realtime::Client()->Room()->Id;
    ASSERT_TRUE(rival->JoinRoom(room));
    ASSERT_TRUE(Run([&] { return rival->state() == sky::ClientState::InRoom; }, 10, &rival));
    rival.CreateAvatar();
    if (!hostHere) return;
    ASSERT_TRUE(Run([&] { return Controller()->opponent && hub->isGameStarted; }, 20, &rival))
        << "the race did not start";
    rival.speed = 14.0f;
  }

  // What the room browser says, once the menu has it open.
  static std::string BrowserMessage() {
    const RoomUIController* browser = sky::FindObjectOfType<RoomUIController>();
    const sky::Text* text = browser ? browser->messageText.Get() : nullptr;
    return text && text->gameObject()->activeInHierarchy() ? text->text() : std::string();
  }
  static GameplayControllerMultiplayer* Controller() { return sky::FindObjectOfType<GameplayControllerMultiplayer>(); }
  sky::GameObject* Mine() { return Controller() ? Controller()->me.Get() : nullptr; }
  float MyZ() { return Mine() ? Mine()->transform()->position().z : 0.0f; }

  static sky::test::RoomServer* server_;
  sky::test::TempDir data_;
  sky::LogCapture log;
  std::unique_ptr<sky::Engine> engine_;
  GameController* hub = nullptr;
};

sky::test::RoomServer* RacePeerFaultsTest::server_ = nullptr;

TEST_F(RacePeerFaultsTest, AHostilePeerCannotEndTheRaceForgeTrackObjectsOrPunchWithAnotherAvatar) {
  ASSERT_TRUE(server_->ok());
  Rival rival(server_->url());
  ASSERT_NO_FATAL_FAILURE(StartRace(server_->url(), rival));
  ASSERT_TRUE(Run([&] { return MyZ() > 25.0f; }, 15, &rival));
  rival.position.z = MyZ() - 20.0f;  // well behind this racer, far from the finish

  // "GameEnded" from a racer nowhere near the finish: this device does not lose.
  rival.Call(kRaceView, race::kGameEnded, {false}, sky::RpcTarget::AllViaServer);
  // Forged spawn records: a kind the game does not know, and an obstacle far from where the rival would put it.
  rival.Call(kSpawnerView, race::kSpawnObject, {std::string(R"({"ind": 0, "pos": {"x": 0, "y": 0, "z": 60}, "objType": 7})")},
             sky::RpcTarget::All);
  rival.Call(kSpawnerView, race::kSpawnObject,
             {std::string(R"({"ind": 0, "pos": {"x": 0, "y": 0, "z": 300}, "objType": 0})")}, sky::RpcTarget::All);
  // A punch with this racer's own avatar, and a flood of punches with its own from far behind.
  const int32_t myView = Mine()->GetComponent<sky::NetworkView>()->ViewID;
  rival.Call(myView, race::kPunch, {myView}, sky::RpcTarget::All);
  const float before = MyZ();
  for (int i = 0; i < 60; ++i) {
    rival.Call(rival.view, race::kPunch, {myView}, sky::RpcTarget::All);
    Run([] { return false; }, 0.02, &rival);
  }
  Run([] { return false; }, 1.0, &rival);

  EXPECT_FALSE(Controller()->raceEnded()) << "a finish from afar ended the race";
  EXPECT_FALSE(hub->isGameOver);
  EXPECT_TRUE(log.Contains("Ignored \"GameEnded\" from player 2"));
  EXPECT_TRUE(log.Contains("Dropped a spawn record from player 2"));
  EXPECT_GE(Controller()->_spawnMultiplayer->recordsDropped(), 2);
  EXPECT_TRUE(log.Contains("the avatar is not theirs"));
  EXPECT_FALSE(log.Contains("Punched ")) << "a punch from twenty metres back landed";
  const auto* movement = Mine()->GetComponent<PlayerMovement>();
  EXPECT_FALSE(movement->_allowObstacleEffect && movement->_currDir == PushDirection::Back);
  EXPECT_GT(MyZ(), before + 10.0f) << "the honest racer flies on";
  EXPECT_LE(log.Count("Ignored \"Punch\""), 3) << "a flood is told once per reason";
}

TEST_F(RacePeerFaultsTest, TheOpponentLeavingMidRaceBringsUpTheEndScreenWithItsNotice) {
  ASSERT_TRUE(server_->ok());
  Rival rival(server_->url());
  ASSERT_NO_FATAL_FAILURE(StartRace(server_->url(), rival));
  rival->LeaveRoom();
  ASSERT_TRUE(Run([&] { return Controller()->gameoverScreen->activeSelf(); }, 10, &rival));
  EXPECT_TRUE(log.Contains("Player left please go to main menu"));
  EXPECT_TRUE(Controller()->DisconnectObj->activeInHierarchy()) << "the screen says the opponent left";
  EXPECT_FALSE(Controller()->raceEnded());
  EXPECT_TRUE(hub->isGameOver) << "this racer stops behind the screen";
}

TEST_F(RacePeerFaultsTest, AnOpponentWhoseConnectionDropsAndComesBackRacesOn) {
  ASSERT_TRUE(server_->ok());
  Rival rival(server_->url());
  ASSERT_NO_FATAL_FAILURE(StartRace(server_->url(), rival));
  sky::GameObject* notice = sky::FindObjectOfType<MultiplayerHandler>()->reconnectingNotice.Get();
  ASSERT_NE(notice, nullptr);
  rival->DropRoomConnection();
  // The rival is not pumped until the notice shows: its rejoin runs in its pump, and a rejoin quick enough to
  // land in the same frame as the drop would show and hide the notice before the check could see it.
  ASSERT_TRUE(Run([&] { return notice->activeSelf(); }, 10)) << "no reconnecting notice";
  ASSERT_TRUE(Run([&] { return rival->state() == sky::ClientState::InRoom && !notice->activeSelf(); }, 16, &rival));
  const float rivalZ = Controller()->opponent->transform()->position().z;
  ASSERT_TRUE(Run([&] { return Controller()->opponent->transform()->position().z > rivalZ + 5.0f; }, 5, &rival))
      << "the rival's copy follows it again";
  EXPECT_FALSE(Controller()->raceEnded());
  EXPECT_FALSE(Controller()->gameoverScreen->activeSelf());
  EXPECT_FALSE(hub->isGameOver);
}

TEST_F(RacePeerFaultsTest, TheRoomServerGoingAwayTakesThePlayerBackToTheBrowserWithWhy) {
  sky::test::RoomServer own;
  ASSERT_TRUE(own.ok());
  Rival rival(own.url());
  ASSERT_NO_FATAL_FAILURE(StartRace(own.url(), rival));
  own.process().Kill();
  ASSERT_TRUE(Run([&] { return !BrowserMessage().empty(); }, 30, &rival)) << "no room browser with the reason";
  EXPECT_TRUE(BrowserMessage() == MultiplayerHandler::kServerGone ||
              BrowserMessage() == "The connection to the race server was lost.")
      << BrowserMessage();
}

TEST_F(RacePeerFaultsTest, AStartTimeThatNeverComesEndsTheWaitWithAMessage) {
  ASSERT_TRUE(server_->ok());
  // The rival makes the room, so it is the master client that should set the start; it never does.
  setenv("SKYVANE_ROOM_SERVER_URL", server_->url().c_str(), 1);
  Rival rival(server_->url());
  ASSERT_TRUE(rival->Connect());
  ASSERT_TRUE(Run([&] { return rival->state() == sky::ClientState::ConnectedToMaster; }, 10, &rival));
  ASSERT_TRUE(rival->CreateRoom("Silent's Room", sky::RoomOptions{}));
  ASSERT_TRUE(Run([&] { return rival->state() == sky::ClientState::InRoom; }, 10, &rival));
  sky::RoomInfo room;
  room.Id = rival->Room()->Id;
  room.Name = rival->Room()->Name;
  CurrentRoom::Shared()->roomInfo = room;
  sky::SceneManager::LoadScene(race::kRaceScene);
  ASSERT_TRUE(Run([&] { return Controller() != nullptr; }, 10, &rival));
  Controller()->startTimeWaitSeconds = 3;
  if (MultiplayerHandler* handler = sky::FindObjectOfType<MultiplayerHandler>()) handler->messageSeconds = 0.3f;
  ASSERT_TRUE(Run([&] { return sky::Realtime::InRoom(); }, 10, &rival));
  rival.CreateAvatar();
  ASSERT_TRUE(Run([&] { return !BrowserMessage().empty(); }, 15, &rival)) << "still waiting for the start";
  EXPECT_EQ(BrowserMessage(), GameplayControllerMultiplayer::kStartTimeMissing);
  EXPECT_FALSE(hub->isGameStarted);
}

}  // namespace
}  // namespace skyvane
