// The offline realtime client: which target groups reach this client, buffered calls for views that come
// later, and room properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/realtime/NetworkView.h"
#include "platform/realtime/Realtime.h"
#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

// Keeps each call as text, in order of arrival, so a test can compare a whole sequence at once.
// Only the first argument is kept.
class Recorder : public Behaviour, public IRpcReceiver {
 public:
  std::vector<std::string> calls;
  bool OnRpc(std::string_view method, const RpcArgs& args) override {
    // Returning false before anything is stored refuses the call, which leads to the "has no
    // receiver" log line that the first test looks for.
    if (method == "Unknown") return false;
    // The empty check guards args[0]: a call without arguments is stored as "Now()", one with the
    // text 0121 as "SpawnLevel(0121)".
    calls.push_back(std::string(method) + "(" + (args.empty() ? "" : RpcValueToString(args[0])) + ")");
    return true;
  }
};

class OfflineRealtimeTest : public test::EngineTest {
 protected:
  // Makes a new object on every call, so asking twice for one id gives two views that share it,
  // which the buffering test relies on.
  NetworkView* View(int id, Recorder** recorder) {
    GameObject* go = GameObject::Create("Networked");
    auto* view = go->AddComponent<NetworkView>();
    view->ViewID = id;
    *recorder = go->AddComponent<Recorder>();
    return view;
  }
};

TEST_F(OfflineRealtimeTest, CallsForThisClientArriveAndCallsForOthersReachNobody) {
  Realtime::CreateOfflineRoom("room");
  Recorder* recorder = nullptr;
  NetworkView* view = View(7, &recorder);
  Step();
  const struct {
    RpcTarget target;
    bool arrives;
  } cases[] = {{RpcTarget::All, true},           {RpcTarget::AllBuffered, true},  {RpcTarget::MasterClient, true},
               {RpcTarget::AllViaServer, true},  {RpcTarget::Others, false},      {RpcTarget::OthersBuffered, false}};
  for (const auto& c : cases) {
    // Cleared for each case, so the count below is 0 or 1 for that target alone.
    recorder->calls.clear();
    view->RPC("Ping", c.target, {static_cast<int32_t>(c.target)});
    EXPECT_EQ(recorder->calls.size(), c.arrives ? 1u : 0u) << static_cast<int>(c.target);
  }
  view->RPC("Unknown", RpcTarget::All);
  EXPECT_TRUE(log.Contains("Remote call 'Unknown' has no receiver"));
}

TEST_F(OfflineRealtimeTest, BufferedCallsReachALaterViewOfTheSameIdOnce) {
  Realtime::CreateOfflineRoom("room");
  Recorder* first = nullptr;
  NetworkView* sender = View(3, &first);
  Step();
  sender->RPC("SpawnLevel", RpcTarget::AllBuffered, {std::string("0121")});
  sender->RPC("Now", RpcTarget::All);
  // No frame is stepped after the two calls, so both must have arrived while RPC ran.
  EXPECT_EQ(first->calls, (std::vector<std::string>{"SpawnLevel(0121)", "Now()"}));

  Recorder* late = nullptr;
  View(3, &late);
  Recorder* other = nullptr;
  // Same room but another id: a buffered call must be matched by view id, not handed to every
  // newcomer.
  View(4, &other);
  Step();
  EXPECT_EQ(late->calls, std::vector<std::string>{"SpawnLevel(0121)"}) << "only the buffered call, once";
  EXPECT_TRUE(other->calls.empty());

  Recorder* early = nullptr;
  NetworkView* fresh = View(5, &early);
  fresh->RPC("Early", RpcTarget::AllBuffered);  // before its first frame
  // The second frame gives a repeated delivery the chance to show up as an extra entry.
  Step(2);
  EXPECT_EQ(early->calls, std::vector<std::string>{"Early()"});
}

TEST_F(OfflineRealtimeTest, RoomPropertiesMergeAndReadBackAsText) {
  EXPECT_FALSE(Realtime::InRoom());
  RealtimeRoom& room = Realtime::CreateOfflineRoom("race");
  EXPECT_TRUE(Realtime::IsMasterClient());
  room.SetCustomProperties({{"StartTime", 41.5}, {"HasRaceEnded", false}});
  // Overwrites HasRaceEnded and adds AddedPlayers; StartTime is not named here and must survive.
  room.SetCustomProperties({{"HasRaceEnded", true}, {"AddedPlayers", std::string("1")}});
  ASSERT_NE(room.GetProperty("StartTime"), nullptr);
  EXPECT_EQ(RpcValueToString(*room.GetProperty("StartTime")), "41.5");
  EXPECT_EQ(RpcValueToString(*room.GetProperty("HasRaceEnded")), "True");
  EXPECT_EQ(RpcValueToString(*room.GetProperty("AddedPlayers")), "1");
  EXPECT_EQ(room.GetProperty("Missing"), nullptr);
  Realtime::LeaveRoom();
  EXPECT_EQ(Realtime::CurrentRoom(), nullptr);
}

}  // namespace
}  // namespace sky
