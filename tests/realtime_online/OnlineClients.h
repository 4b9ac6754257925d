// Real clients against a real room server on loopback: each test client records what it heard, and
// PumpUntil runs every client's pump until a condition holds or a bounded time passes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/realtime/RealtimeClient.h"
#include "tests/support/RoomServices.h"

namespace sky::test {

// Takes both the room callbacks and the object messages of one client. Room events become short
// texts in arrival order, such as "entered:guest", while calls, objects, transforms and property
// updates are kept as data and leave no text. Nothing is ever cleared, so tests can index from the
// client's first message onwards.
class Recorder : public RealtimeCallbacks, public RealtimeObjectSink {
 public:
  std::vector<std::string> events;
  std::vector<roommsg::Rpc> calls;
  std::vector<roommsg::Instantiate> created;
  std::vector<int32_t> destroyed;
  std::vector<RoomInfo> roomList;
  std::vector<RoomProperties> propertyUpdates;
  int transformBatches = 0;
  roommsg::TransformRecord lastTransform;
  DisconnectCause cause = DisconnectCause::None;
  int32_t failCode = 0;

  // rfind with position 0 can only match at the start of the text, which makes this a prefix test.
  // It searches the whole history, so once true it stays true. A short prefix can match more than
  // one kind of event: "joined" also matches "joinedLobby".
  bool Heard(const std::string& prefix) const {
    for (const std::string& e : events) {
      if (e.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  void OnConnectedToMaster() override { events.push_back("connected"); }
  void OnDisconnected(DisconnectCause c) override {
    cause = c;
    events.push_back(std::string("disconnected:") + DisconnectCauseText(c));
  }
  void OnJoinedLobby() override { events.push_back("joinedLobby"); }
  void OnRoomListUpdate(const std::vector<RoomInfo>& list) override {
    for (const RoomInfo& r : list) {
      // Gives "room:Twin:1/2" for a listed room and "room:Twin:removed" for one that has gone.
      events.push_back("room:" + r.Name + (r.RemovedFromList ? ":removed" : ":" + std::to_string(r.PlayerCount) + "/" +
                                                                          std::to_string(r.MaxPlayers)));
      // Removed rooms are kept here too, so back() is the latest entry reported, whether or not
      // that room still exists.
      roomList.push_back(r);
    }
  }
  void OnCreatedRoom() override { events.push_back("created"); }
  void OnCreateRoomFailed(int32_t code, const std::string& m) override {
    failCode = code;
    events.push_back("createFailed:" + m);
  }
  void OnJoinedRoom() override { events.push_back("joined"); }
  void OnJoinRoomFailed(int32_t code, const std::string& m) override {
    // Shared with OnCreateRoomFailed, so failCode holds the latest failure of either kind; the
    // event text tells which it was.
    failCode = code;
    events.push_back("joinFailed:" + m);
  }
  void OnLeftRoom() override { events.push_back("left"); }
  void OnPlayerEnteredRoom(const Player& p) override { events.push_back("entered:" + p.NickName); }
  void OnPlayerLeftRoom(const Player& p) override { events.push_back("playerLeft:" + p.NickName); }
  void OnMasterClientSwitched(const Player& p) override { events.push_back("master:" + p.NickName); }
  void OnRoomPropertiesUpdate(const RoomProperties& changed) override { propertyUpdates.push_back(changed); }
  void OnPlayerConnectionLost(const Player& p) override { events.push_back("lost:" + p.NickName); }
  void OnPlayerReconnected(const Player& p) override { events.push_back("back:" + p.NickName); }
  void OnReconnecting() override { events.push_back("reconnecting"); }
  void OnReconnected() override { events.push_back("reconnected"); }

  void OnRemoteCall(const roommsg::Rpc& call) override { calls.push_back(call); }
  void OnRemoteInstantiate(const roommsg::Instantiate& m) override { created.push_back(m); }
  void OnRemoteDestroy(int32_t viewId, int32_t) override { destroyed.push_back(viewId); }
  void OnRemoteTransforms(int32_t, double, const std::vector<roommsg::TransformRecord>& records) override {
    ++transformBatches;
    // Relies on a batch holding at least one record. Only the last record of the newest batch is
    // kept.
    lastTransform = records.back();
  }
};

// A client together with its recorder. The constructor only sets it up; Connect must still be
// called. The client holds the address of heard, so a TestClient has to stay where it was built
// and must not be moved.
struct TestClient {
  TestClient(const std::string& url, const std::string& nick) {
    RealtimeClientOptions options;
    options.serverUrl = url;
    options.nickName = nick;
    client = std::make_unique<RealtimeClient>(options);
    client->AddCallbackTarget(&heard);
    client->SetObjectSink(&heard);
  }
  // Declared before client so that it is destroyed after it: the recorder the client points to
  // outlives the client.
  Recorder heard;
  std::unique_ptr<RealtimeClient> client;
  // Lets a test write host->SendRpc(...) for the client and host.heard for what it recorded.
  RealtimeClient* operator->() { return client.get(); }
};

// Each turn pumps the listed clients in order, then tests the condition, so a condition sees the
// results of that same turn. A client left out of the list is not pumped here. Returns false when
// the time runs out, which callers turn into a test failure.
inline bool PumpUntil(std::initializer_list<TestClient*> clients, const std::function<bool()>& done,
                      double seconds = 10) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    for (TestClient* c : clients) c->client->Pump();
    if (done()) return true;
    // The short sleep leaves processor time to the server process without slowing the tests
    // noticeably.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Runs the pumps for a while, for checks that something does not happen.
inline void PumpFor(std::initializer_list<TestClient*> clients, double seconds) {
  // The condition never holds, so the loop lasts the full time and its false result means nothing
  // here.
  PumpUntil(clients, [] { return false; }, seconds);
}

// One room server for the whole suite.
class OnlineTest : public ::testing::Test {
 protected:
  // GoogleTest runs this once for each suite, so every class derived from this one gets a server
  // of its own, shared by its tests.
  static void SetUpTestSuite() { server_ = new RoomServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a server
  // that did not start.
  void SetUp() override { ASSERT_TRUE(server_->ok()) << "the room server did not start (npm ci in services/rooms?)"; }
  static const std::string& url() { return server_->url(); }

  // Connects and waits for it.
  static void Connect(TestClient& c) {
    // A failed ASSERT in these helpers returns from the helper only; the calling test is marked as
    // failed but carries on.
    ASSERT_TRUE(c->Connect());
    ASSERT_TRUE(PumpUntil({&c}, [&] { return c->state() == ClientState::ConnectedToMaster; }));
  }
  // Connects by itself, so it takes a client that is not connected yet, as Join does.
  static void CreateRoom(TestClient& c, const std::string& name) {
    Connect(c);
    ASSERT_TRUE(c->CreateRoom(name, RoomOptions{}));
    ASSERT_TRUE(PumpUntil({&c}, [&] { return c->state() == ClientState::InRoom; })) << c.heard.events.size();
  }
  static void Join(TestClient& c, const std::string& roomId) {
    Connect(c);
    RoomInfo info;
    // Only the id is filled in: it identifies the room, while a requested name may come back
    // changed.
    info.Id = roomId;
    ASSERT_TRUE(c->JoinRoom(info));
    ASSERT_TRUE(PumpUntil({&c}, [&] { return c->state() == ClientState::InRoom; }));
  }

  static RoomServer* server_;
};

}  // namespace sky::test
