// Our client and the official JavaScript SDK in one room: remote calls and properties both ways, so the
// C++ client speaks the server's real protocol and not only to itself.
#include "tests/realtime_online/OnlineClients.h"

namespace sky::test {
namespace {

class JsPeerTest : public OnlineTest {};

TEST_F(JsPeerTest, CallsAndPropertiesCrossBetweenTheCppClientAndTheJavaScriptSdk) {
  TestClient cpp(url(), "cpp");
  CreateRoom(cpp, "Mixed");
  ServiceProcess js;
  // The script is given the room id the server assigned to the C++ client's room, so both end up
  // in the same one.
  ASSERT_TRUE(js.Start({RoomsNode(), RoomsDir() + "/tools/js-peer.mjs", url(), cpp->Room()->Id}, "js: joined as "));

  // Both halves are waited for together, because calls[0] and Properties.at("FromJs") are read
  // straight after and need them to exist.
  ASSERT_TRUE(PumpUntil({&cpp}, [&] {
    const auto& props = cpp->Room()->Properties;
    return !cpp.heard.calls.empty() && props.count("FromJs") == 1;
  }, 20));
  const roommsg::Rpc& fromJs = cpp.heard.calls[0];
  EXPECT_EQ(fromJs.method, "FromJs");
  // This one is an ASSERT because the reads below index arguments 0 to 2.
  ASSERT_EQ(fromJs.args.size(), 3u);
  EXPECT_DOUBLE_EQ(RpcArgDouble(fromJs.args, 0), 1.5);
  EXPECT_EQ(RpcArgString(fromJs.args, 1), "x");
  EXPECT_TRUE(RpcArgBool(fromJs.args, 2));
  EXPECT_EQ(RpcValueToString(cpp->Room()->Properties.at("FromJs")), "hello");

  cpp->SetRoomProperties({{"FromCpp", 2.25}});
  cpp->SendRpc(5, "FromCpp", {std::string("héllo"), 7, 0.5f, false}, 1);
  // calls[0] is still FromJs, since the record is never cleared, so a size of 2 means the echo has
  // arrived.
  ASSERT_TRUE(PumpUntil({&cpp}, [&] { return cpp.heard.calls.size() >= 2; }, 20));
  const roommsg::Rpc& echo = cpp.heard.calls[1];
  EXPECT_EQ(echo.method, "Echo");
  EXPECT_EQ(RpcArgString(echo.args, 0), "héllo");
  // The 7 left as an integer and is read back as a double; JavaScript has a single type for both 7
  // and 0.5.
  EXPECT_EQ(RpcArgDouble(echo.args, 1), 7);
  EXPECT_FLOAT_EQ(RpcArgFloat(echo.args, 2), 0.5f);
  EXPECT_FALSE(RpcArgBool(echo.args, 3, true));

  EXPECT_TRUE(js.WaitForOutput("js: props {\"FromCpp\":2.25} by 1", std::chrono::seconds(10)));
  EXPECT_TRUE(js.WaitForOutput("js: rpc FromCpp [\"héllo\",7,0.5,false] from 1", std::chrono::seconds(10)));
  cpp->SendRpc(5, "Bye", {}, 1);
  // Waiting for the peer's departure shows that the room hears a JavaScript player leave as well.
  ASSERT_TRUE(PumpUntil({&cpp}, [&] { return cpp.heard.Heard("playerLeft:js"); }, 20));
}

}  // namespace
}  // namespace sky::test
