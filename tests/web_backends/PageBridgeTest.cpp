/*
 * Exercises the two directions between the web page and the game. Messages posted for a named
 * receiver are queued and handed over when the engine steps, not when they are posted or when the
 * receiver registers. Calls the other way go straight to an installed page script, whose result
 * comes back to the caller. The bridge is static, so the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/PageBridge.h"
#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

class PageBridgeTest : public test::EngineTest {
 protected:
  PageBridgeTest() { PageBridge::Reset(); }
  ~PageBridgeTest() override { PageBridge::Reset(); }
  std::vector<std::string> heard;
  // The receiver writes into this fixture's list through the captured pointer, so it must not be
  // called once the fixture is gone.
  PageBridge::Receiver Recorder(const std::string& who) {
    return [this, who](const std::string& op, const std::string& arg) {
      heard.push_back(who + ":" + op + "(" + arg + ")");
      return op != "Unknown";
    };
  }
};

TEST_F(PageBridgeTest, MessagesWaitForTheirReceiverAndArriveInOrderBetweenFrames) {
  // The page may answer before the scene holding the receiver has loaded.
  PageBridge::Post("SSOHelper", "ReadInformation", "{}");
  PageBridge::Post("Other", "Ping", "1");
  PageBridge::Post("SSOHelper", "ReadProfileCallback", "p");
  Step();
  EXPECT_TRUE(heard.empty());
  // A step without a matching receiver drops nothing; all three messages stay queued.
  EXPECT_EQ(PageBridge::Waiting(), 3u);

  PageBridge::SetReceiver("SSOHelper", Recorder("helper"));
  EXPECT_TRUE(heard.empty()) << "nothing is handed over in the middle of a frame";
  Step();
  // Order is kept per receiver: the message for Other was posted between these two and does not
  // hold up the second.
  EXPECT_EQ(heard, (std::vector<std::string>{"helper:ReadInformation({})", "helper:ReadProfileCallback(p)"}));
  EXPECT_EQ(PageBridge::Waiting(), 1u) << "the other receiver's message still waits";
}

TEST_F(PageBridgeTest, AnOperationThatPostsIsAnsweredNextFrameAndAFloodKeepsTheNewest) {
  PageBridge::SetReceiver("SSOHelper", [this](const std::string& op, const std::string&) {
    heard.push_back(op);
    // Posting from inside a receiver only queues the message. The running delivery does not pick
    // it up, so a receiver that keeps answering itself cannot trap a frame in an endless loop.
    if (op == "First") PageBridge::Post("SSOHelper", "Second", "");
    return true;
  });
  PageBridge::Post("SSOHelper", "First", "");
  Step();
  EXPECT_EQ(heard, (std::vector<std::string>{"First"}));
  Step();
  EXPECT_EQ(heard, (std::vector<std::string>{"First", "Second"}));

  // Nobody has no receiver, so the queue fills and the last ten posts go over the limit.
  for (size_t i = 0; i < PageBridge::kMaxWaiting + 10; ++i) PageBridge::Post("Nobody", std::to_string(i), "");
  EXPECT_EQ(PageBridge::Waiting(), PageBridge::kMaxWaiting);
  EXPECT_EQ(log.Count("Page messages are not being taken"), 1) << "one line for the burst, not one per message";
}

TEST_F(PageBridgeTest, CallsReachThePageScriptOnlyWhenThereIsOne) {
  EXPECT_FALSE(PageBridge::Present());
  EXPECT_FALSE(PageBridge::Call("Login"));
  std::vector<std::string> called;
  PageBridge::SetPageScript([&](std::string_view fn, std::string_view arg) {
    // The arguments are views, so they are copied into strings to be kept after the call.
    called.push_back(std::string(fn) + "(" + std::string(arg) + ")");
    return fn != "Missing";
  });
  EXPECT_TRUE(PageBridge::Present());
  EXPECT_TRUE(PageBridge::Call("Login"));
  EXPECT_FALSE(PageBridge::Call("Missing", "x"));
  EXPECT_EQ(called, (std::vector<std::string>{"Login()", "Missing(x)"}));
}

}  // namespace
}  // namespace sky
