// The score server's client: as shipped it only logs the addresses; connected to the local platform server
// its answers reach the handlers, each answer its own request's handler.
#include <gtest/gtest.h>

#include "game/backend/APIController.h"
#include "game/backend/LeaderBoardManager.h"
#include "game/backend/ServerController.h"
#include "game/core/GamePreferences.h"
#include "game/identity/SSOHelper.h"
#include "tests/game_backend/BackendFixture.h"
#include "tests/support/LocalPlatform.h"

namespace skyvane::test {
namespace {

using API::Server::ServerController;

// Works on the hub, the API controller and the server controller, and starts neither the identity
// holder nor the event logger of the base fixture. The API controller builds the calls, the server
// controller logs or sends them, and the answers come back through handlers into the player's
// record, the inventory or the leaderboards. Tests can also call those handlers directly with
// made-up answers.
class ScoreServerClientTest : public BackendTest {
 protected:
  void SetUp() override {
    hub = GameController::Instance();
    // A new set of constants for each test keeps a server address set by one from leaking into the
    // next. It has to be in place before the hub's first frames run.
    hub->_GameConstants = std::make_shared<GameConstants>();
    // The hub's own first frame adds the API controller and the leaderboard holder.
    Step(2);
    api = hub->_ApiController.Get();
    ASSERT_NE(api, nullptr);
    ASSERT_NE(hub->_leaderBoardManager.Get(), nullptr);
    server = ServerController::Instance();
  }
  // Requests live as components on the server controller's object. The cast gives null for other
  // kinds and so adds 0, which leaves the number of requests still attached.
  size_t RequestComponents() const {
    size_t n = 0;
    for (size_t i = 0; i < server->gameObject()->componentCount(); ++i)
      n += dynamic_cast<API::Server::HttpRequest*>(server->gameObject()->componentAt(i)) != nullptr;
    return n;
  }
  APIController* api = nullptr;
  ServerController* server = nullptr;
};

// With the transport left unconnected, each call ends as a log line holding the address it would
// have used.
TEST_F(ScoreServerClientTest, AsShippedTheScoreAndCoinsAreOnlyLoggedAsTwoAddresses) {
  RecordingPlatform platform;
  // The base has to end in a slash, because the call's path is appended as it stands: ".../score/"
  // and "playerdata/addcoins" give ".../score/playerdata/addcoins".
  hub->_GameConstants->GAME_SERVER_URL = platform.url() + "/score/";
  api->UpdateUserScore(1200);
  api->AddUserCoins(40);
  Step(10);
  EXPECT_TRUE(log.ContainsExact(platform.url() + "/score/playerdata/updateuserscore"));
  EXPECT_TRUE(log.ContainsExact(platform.url() + "/score/playerdata/addcoins"));
  api->GetTopLeaderBoardData({});
  Step(10);
  EXPECT_TRUE(log.ContainsExact(" url " + platform.url() + "/score/playerdata/gettopten"));
  // The address belongs to a server that is really listening, so an empty record means that
  // nothing was sent, not that nothing could be reached.
  EXPECT_EQ(platform.Requests().size(), 0u) << "nothing is sent";
  EXPECT_EQ(RequestComponents(), 0u) << "requests nobody will answer do not pile up";
}

// Feeds the callback by hand, with no request behind it, to fix how success, data and error text
// become what a handler sees.
TEST_F(ScoreServerClientTest, TheRequestCallbackPassesADocumentOnlyForASuccessfulAnswer) {
  struct Case {
    bool success;
    std::optional<std::string> data;
    std::optional<std::string> ex;
    bool document;
    bool status;
    const char* logged;
  };
  // Status and document are separate: success without data stays a success but brings no document,
  // while success with unreadable data is turned into a failure. The log line keeps the success
  // originally reported, which is why the broken text ends in "_True" although its handler gets
  // false.
  const Case cases[] = {
      {true, R"({"value": 3})", std::nullopt, true, true, ""},
      {false, R"({"reason": "no"})", "HTTP 403", false, false, ""},
      {false, std::nullopt, "Connection refused", false, false, "Server ex: Connection refused_False"},
      {true, std::nullopt, std::nullopt, false, true, "Server ex: _True"},
      {true, "{broken", std::nullopt, false, false, "Server ex: not valid JSON_True"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.value_or("(no data)"));
    log.Clear();
    bool called = false;
    server->HttpRequestCallback(c.success, c.data,
                                [&](bool status, const sky::Json* json, const std::string* ex) {
                                  called = true;
                                  EXPECT_EQ(status, c.status);
                                  EXPECT_EQ(json != nullptr, c.document);
                                  // The error pointer is looked at only when an error went in; the
                                  // cases without one make no demand on it.
                                  if (c.ex) {
                                    ASSERT_NE(ex, nullptr);
                                    EXPECT_EQ(*ex, *c.ex);
                                  }
                                },
                                c.ex, nullptr);
    EXPECT_TRUE(called);
    // An empty text means the case does not check the log, not that the log must be silent.
    if (*c.logged) {
      EXPECT_TRUE(log.ContainsExact(c.logged)) << ::testing::PrintToString(log.Texts());
    }
  }
}

// Hands ready-made answers straight to the response methods and follows the inventory through
// three steps: filling, adding default values and refusing an unreadable answer.
TEST_F(ScoreServerClientTest, InventoryAnswersGainTheBuiltInItemsAndTheStoredChoiceIsSelected) {
  api->firstTestBundleUrl = "http://127.0.0.1:1/a.skb";
  api->secondTestBundleUrl = "http://127.0.0.1:1/b.skb";
  const sky::Json answer = sky::Json::parse(R"({"status": 200, "message": "ok", "result": {"data": [
      {"id": 1, "name": "Morvant", "parent_code": "MORVANT", "transferred_at": {"_seconds": 5}},
      {"id": 2, "name": "Quillo", "parent_code": "QUILLO", "tencent_games": [1]},
      {"id": 3, "name": "Zoli", "parent_code": "ZOLI"}], "next": null}})");
  api->InventoryResponse(true, &answer, nullptr);
  const auto& items = api->UserInventory.result.data;
  // Three items from the server and two built-in ones. The built-in ones are appended, so the
  // server's keep places 0 to 2 and the two bundle addresses set above belong to places 3 and 4.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[3].name, "Brannoc test");
  EXPECT_EQ(items[3].id, 101010);
  EXPECT_EQ(items[3].webgl_url, "http://127.0.0.1:1/a.skb");
  EXPECT_EQ(items[4].parent_code, "QUILLO");
  EXPECT_EQ(api->SelectedNFT.id, 3) << "no stored choice: the first ZOLI item";
  // The fallback choice is written back to the preferences, by parent code and not by item number.
  EXPECT_EQ(GamePreferences::GetSelectedNFT(), "ZOLI");

  const sky::Json values = sky::Json::parse(R"({"status": 200, "value": [{"parent_code": "QUILLO", "speed": 50}]})");
  // Values are matched by parent code and go to each item that carries it: QUILLO is both the
  // server's second item and the second built-in one, so both get speed 50, while MORVANT has no
  // entry and stays at 0.
  api->NFTDefaultValuesResponse(true, &values, nullptr);
  EXPECT_EQ(items[1].characteristics.speed, 50);
  EXPECT_EQ(items[4].characteristics.speed, 50);
  EXPECT_EQ(items[0].characteristics.speed, 0);

  // An answer that does not read leaves the inventory as it was.
  const sky::Json broken = sky::Json::parse(R"({"result": {"data": [{"id": "one"}]}})");
  // One wrong id makes the whole answer count as unread. The five items stay, and the log gives
  // the path down to the field at fault.
  api->InventoryResponse(true, &broken, nullptr);
  EXPECT_EQ(api->UserInventory.result.data.size(), 5u);
  EXPECT_TRUE(log.Contains("The server's inventory could not be read: result > data[0] > id"));
}

// Adds a real local server to the base fixture and switches the server controller from logging
// addresses to sending requests, so the same API calls now bring answers.
class ConnectedScoreServerTest : public ScoreServerClientTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform.Start());
    ScoreServerClientTest::SetUp();
    // The base set-up has just replaced the constants, so the address must be set after it; done
    // earlier, it would be lost.
    hub->_GameConstants->GAME_SERVER_URL = platform.url() + "/score/";
    server->connectTransport = true;
  }
  void TearDown() override { server->connectTransport = false; }
  sky::test::LocalPlatform platform;
};

// Signs in, sends a score and a won race, and checks the player's record and both leaderboard
// lists that the answers fill.
TEST_F(ConnectedScoreServerTest, SignInFillsThePlayersRecordAndARaceResultFillsTheRaceTab) {
  int logins = 0;
  EventManager::OnLogin.Add([&] { ++logins; });
  api->LoginRequest(platform.Token("p1", "Pilot"));
  // The login event is raised after the sign-in answer has been taken in, so the checks that
  // follow can read the player's record without another wait.
  ASSERT_TRUE(WaitFor([&] { return logins == 1; })) << platform.output();
  EXPECT_TRUE(hub->isPlayerLoggedIn);
  EXPECT_EQ(api->PlayerServerModel.username, "Pilot");
  EXPECT_EQ(api->PlayerServerModel.id, 1);

  api->UpdateUserScore(1500);
  api->UpdateMultiplayerData(true);
  LeaderBoardManager* board = hub->_leaderBoardManager.Get();
  // The emptiness test stands before the access to the first element, as the list may still be
  // empty on early frames. Looking for 1500 and not just for any entry tells the fresh list from
  // the one fetched at sign-in.
  ASSERT_TRUE(WaitFor([&] {
    // The sign-in already asked for both lists; these are the ones asked for after the score and the race.
    return !board->multiplayerLeaderBoardItemsList.empty() && api->PlayerServerModel.highScore == 1500 &&
           !board->leaderBoardItemsList.empty() && board->leaderBoardItemsList[0].score == 1500;
  })) << platform.output();
  EXPECT_EQ(board->multiplayerLeaderBoardItemsList[0].username, "Pilot");
  // The true passed with the race result counts as a win, which gives the one win seen here.
  EXPECT_EQ(board->multiplayerLeaderBoardItemsList[0].winCount, 1);
  EXPECT_EQ(board->leaderBoardItemsList[0].score, 1500);
  // Searching for the first 40 characters also catches a line that prints a shortened token.
  EXPECT_FALSE(log.Contains(platform.Token("p1", "Pilot").substr(0, 40)));
}

// The same event is raised twice: first with nobody logged in, when it must do nothing, then after
// a login, when it must sign the player in.
TEST_F(ConnectedScoreServerTest, ALoggedInPlayerSignsInToTheScoreServerWhenTheLoginEventComes) {
  // The base fixture's services are not started here, so the test adds its own identity holder;
  // the local name hides the fixture's pointer, which is still null.
  auto* identity = sky::GameObject::Create("Identity")->AddComponent<SSOHelper>();
  EventManager::InvokeOnLogin();
  Step(5);
  EXPECT_EQ(api->PlayerServerModel.id, 0) << "a guest does not sign in";
  identity->UpdateAuthDataCallback(R"({"authenticated": true, "token": ")" + platform.Token("p2", "Racer") + R"("})");
  EventManager::InvokeOnLogin();
  ASSERT_TRUE(WaitFor([&] { return api->PlayerServerModel.username == "Racer"; })) << platform.output();
  // The coins in the record change with the server's answer and not with the call, so they have to
  // be waited for.
  api->AddUserCoins(12);
  ASSERT_TRUE(WaitFor([&] { return api->PlayerServerModel.coins == 12; }));
}

// Two requests overlap on one server controller, and each answer has to find the handler given
// with its own request.
TEST_F(ConnectedScoreServerTest, EachAnswerReachesTheHandlerOfItsOwnRequest) {
  api->LoginRequest(platform.Token("p1", "Pilot"));
  ASSERT_TRUE(WaitFor([&] { return api->PlayerServerModel.id == 1; }));
  std::string first, second;
  // Two requests in a row: the second sets the shared handler before the first one's answer is back.
  api->GetTopLeaderBoardData([&](bool ok, const sky::Json* json, const std::string*) { first = json ? json->dump() : "none"; });
  api->GetNFTDefaultValues([&](bool ok, const sky::Json* json, const std::string*) { second = json ? json->dump() : "none"; });
  ASSERT_TRUE(WaitFor([&] { return !first.empty() && !second.empty(); }));
  // Each answer is recognised by a key it should hold: player names in the top list, parent codes
  // in the default values. Swapped handlers would fail both checks.
  EXPECT_NE(first.find("username"), std::string::npos) << first;
  EXPECT_NE(second.find("parent_code"), std::string::npos) << second;
}

// The server turns down a call made without a token. The reason it gives must reach the log, and
// the local record must stay as it was.
TEST_F(ConnectedScoreServerTest, ARefusalLogsOnceAndChangesNothing) {
  api->PlayerServerModel.username = "Pilot";  // never signed in: no token goes along
  // A known amount makes a change visible: had the 5 coins been added locally despite the refusal,
  // the record would show 14.
  api->PlayerServerModel.coins = 9;
  api->AddUserCoins(5);
  ASSERT_TRUE(WaitFor([&] { return log.Contains("Score server: POST"); }));
  EXPECT_TRUE(log.Contains("playerdata/addcoins failed"));
  EXPECT_TRUE(log.Contains("this call needs the player's token"));
  // A few more frames let the finished request be cleared away, and would also show a late change
  // to the coins.
  Step(5);
  EXPECT_EQ(api->PlayerServerModel.coins, 9);
  EXPECT_EQ(RequestComponents(), 0u);
}

}  // namespace
}  // namespace skyvane::test
