// A client that breaks the rules shares a room with two honest ones: it names a false sender, sends what the
// room does not take, sends frames too large or unreadable, or floods. The server corrects or refuses it
// (and removes it when it keeps on), and the honest clients go on as before. Then the server itself dies.
#include <utility>  // before msgpack

#include <msgpack.hpp>

#include "platform/realtime/ColyseusFrames.h"
#include "tests/realtime_online/OnlineClients.h"

namespace sky::test {
namespace {

struct StringSink {
  std::string& out;
  void write(const char* data, size_t size) { out.append(data, size); }
};

// An "rpc" frame with whatever fields the hostile client likes.
template <class Fill>
std::string RpcFrame(Fill fill) {
  std::string frame;
  colyseus::WriteRoomDataHeader(frame, "rpc");
  StringSink sink{frame};
  msgpack::packer<StringSink> pk(sink);
  fill(pk);
  return frame;
}

void Key(msgpack::packer<StringSink>& pk, const char* key) { pk.pack(std::string(key)); }

class HostileClientTest : public OnlineTest {
 protected:
  void Gather(TestClient& a, TestClient& b, TestClient& h) {
    Connect(a);
    RoomOptions three;
    three.MaxPlayers = 3;
    ASSERT_TRUE(a->CreateRoom(::testing::UnitTest::GetInstance()->current_test_info()->name(), three));
    ASSERT_TRUE(PumpUntil({&a}, [&] { return a->InRoom(); }));
    Join(b, a->Room()->Id);
    Join(h, a->Room()->Id);
  }

  // The honest pair still talk both ways. The hostile client's own calls may still be on their way to either
  // of them, so each waits for the other's call by name rather than for the next call to arrive.
  void ExpectHonestPairUnaffected(TestClient& a, TestClient& b, TestClient& h) {
    const size_t aBefore = a.heard.calls.size(), bBefore = b.heard.calls.size();
    auto heardAfter = [](const TestClient& c, size_t from, const char* method) -> const roommsg::Rpc* {
      for (size_t i = from; i < c.heard.calls.size(); ++i) {
        if (c.heard.calls[i].method == method) return &c.heard.calls[i];
      }
      return nullptr;
    };
    a->SendRpc(5, "Ping", {1}, 1);
    b->SendRpc(5, "Pong", {2}, 1);
    ASSERT_TRUE(PumpUntil({&a, &b, &h}, [&] {
      return heardAfter(a, aBefore, "Pong") && heardAfter(b, bBefore, "Ping");
    }));
    EXPECT_EQ(a->state(), ClientState::InRoom);
    EXPECT_EQ(b->state(), ClientState::InRoom);
    EXPECT_EQ(heardAfter(a, aBefore, "Pong")->sender, b->LocalActor());
    EXPECT_EQ(heardAfter(b, bBefore, "Ping")->sender, a->LocalActor());
  }
};

TEST_F(HostileClientTest, AFalseSenderIsReplacedByTheTrueOne) {
  TestClient a(url(), "a"), b(url(), "b"), h(url(), "h");
  Gather(a, b, h);
  const int32_t victim = a->LocalActor();
  h->SendRawFrame(RpcFrame([victim](auto& pk) {
    pk.pack_map(5);
    Key(pk, "v"); pk.pack(5);
    Key(pk, "m"); pk.pack(std::string("GameEnded"));
    Key(pk, "a"); pk.pack_array(1); pk.pack_false();
    Key(pk, "t"); pk.pack(1);
    Key(pk, "s"); pk.pack(victim);  // claims to be a
  }));
  ASSERT_TRUE(PumpUntil({&a, &b, &h}, [&] { return !b.heard.calls.empty(); }));
  EXPECT_EQ(b.heard.calls[0].sender, h->LocalActor());
  ExpectHonestPairUnaffected(a, b, h);
}

TEST_F(HostileClientTest, WrongTypesAndUnreadableFramesAreRefusedAndARepeatOffenderIsRemoved) {
  TestClient a(url(), "a"), b(url(), "b"), h(url(), "h");
  Gather(a, b, h);
  const std::string wrongTypes = RpcFrame([](auto& pk) {
    pk.pack_map(4);
    Key(pk, "v"); pk.pack(std::string("not a view"));
    Key(pk, "m"); pk.pack(42);
    Key(pk, "a"); pk.pack_map(0);
    Key(pk, "t"); pk.pack(99);
  });
  const std::string cutShort("\x0d\xd9\xff", 3);   // a type string longer than the frame
  const std::string notMsgpack("\x0d\xa3rpc\xc1\xc1", 6);
  for (int i = 0; i < 8; ++i) {
    h->SendRawFrame(wrongTypes);
    h->SendRawFrame(cutShort);
    h->SendRawFrame(notMsgpack);
  }
  ASSERT_TRUE(PumpUntil({&a, &b, &h}, [&] {
    return a.heard.Heard("playerLeft:h") && h->state() == ClientState::Disconnected;
  }));
  EXPECT_EQ(h.heard.cause, DisconnectCause::Kicked);
  EXPECT_TRUE(a.heard.calls.empty()) << "nothing of it was relayed";
  ExpectHonestPairUnaffected(a, b, h);
}

TEST_F(HostileClientTest, AnOversizeFrameOrAFloodCostsTheSenderItsSeat) {
  TestClient a(url(), "a"), b(url(), "b"), h(url(), "h");
  Gather(a, b, h);
  std::string big;
  colyseus::WriteRoomDataHeader(big, "props");
  big.append(8 * 1024, '\x00');
  h->SendRawFrame(big);
  ASSERT_TRUE(PumpUntil({&a, &b, &h}, [&] { return h->state() != ClientState::InRoom; }));
  ExpectHonestPairUnaffected(a, b, h);

  TestClient flood(url(), "flood");
  Join(flood, a->Room()->Id);
  for (int i = 0; i < 400; ++i) flood->SendRpc(5, "Spam", {i}, 1);
  ASSERT_TRUE(PumpUntil({&a, &b, &flood}, [&] {
    return a.heard.Heard("playerLeft:flood") && flood->state() == ClientState::Disconnected;
  }));
  EXPECT_EQ(flood.heard.cause, DisconnectCause::Kicked);
  EXPECT_LE(a.heard.calls.size(), 220u) << "the flood stopped at the rate limit";
  ExpectHonestPairUnaffected(a, b, flood);
}

TEST_F(HostileClientTest, TheServerKilledMidRoomEndsTheRoomWithAClearCause) {
  RoomServer own;
  ASSERT_TRUE(own.ok());
  TestClient a(own.url(), "a"), b(own.url(), "b");
  Connect(a);
  ASSERT_TRUE(a->CreateRoom("Doomed", RoomOptions{}));
  ASSERT_TRUE(PumpUntil({&a}, [&] { return a->InRoom(); }));
  Join(b, a->Room()->Id);
  own.process().Kill();
  ASSERT_TRUE(PumpUntil({&a, &b}, [&] {
    return a->state() == ClientState::Disconnected && b->state() == ClientState::Disconnected;
  }));
  EXPECT_EQ(a.heard.cause, DisconnectCause::ServerUnreachable);
  EXPECT_TRUE(a.heard.Heard("disconnected:the room server cannot be reached"));
}

}  // namespace
}  // namespace sky::test
