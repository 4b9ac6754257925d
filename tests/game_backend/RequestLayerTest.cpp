// The request layer as the wire sees it, and every way an answer can go wrong: each ends in the caller's
// callback with the failure, a clear line, and no half-read record.
#include <gtest/gtest.h>

#include "game/backend/CustomHttpClient.h"
#include "game/backend/GameInfo.h"
#include "game/backend/GamingHeaders.h"
#include "platform/render/Texture.h"
#include "tests/game_backend/BackendFixture.h"
#include "tests/http/HttpTestSupport.h"

namespace skyvane::test {
namespace {

using Headers = HttpClientUtility::Headers;
using sky::httpd::Response;

// The fixture runs one request at a time on the event logger: Keep makes a callback that notes the
// outcome, and Run steps until the routine ends and hands that outcome back. What went over the
// wire is read from the recording platform, so each test can compare the caller's view with the
// server's.
class RequestLayerTest : public BackendTest {
 protected:
  void SetUp() override {
    Build();
    StartServices(platform.Config(), "game-key");
  }
  // Runs one callback routine and returns the finished request's outcome.
  sky::HttpResult Run(sky::Routine routine) {
    // The returned outcome is whatever the callback left in the shared field. A routine passed in
    // must therefore use Keep or set the field itself; otherwise an earlier request's result would
    // come back.
    EXPECT_TRUE(RunToEnd(std::move(routine)));
    return last;
  }
  // The count goes up along with the outcome, so tests can check that a caller was answered
  // exactly once or not at all.
  HttpClientUtility::Callback Keep() {
    return [this](sky::HttpRequest& r) {
      last = r.result();
      ++callbacks;
    };
  }
  RecordingPlatform platform;
  sky::HttpResult last = sky::HttpResult::InProgress;
  int callbacks = 0;
};

// Runs requests built in different ways against the same address and compares method, header
// order, content type and body as the server received them.
TEST_F(RequestLayerTest, RequestsGoOutWithContentTypeFirstThenTheCallersHeadersInOrder) {
  const std::string url = platform.url() + "/x";
  struct Case {
    const char* what;
    sky::Routine routine;
    const char* method;
    std::vector<std::string> order;  // of the headers below, as sent
    std::string contentType;
    std::string body;
  };
  // A filter, not an expected order: headers outside this list, such as those the transport adds,
  // are ignored, and those inside it are compared in the order they were sent.
  const std::vector<std::string> watched = {"Content-Type", "Authorization", "key", "device_id", "platform", "version",
                                            "Token"};
  // The routines are made here but do their sending when run in the loop, one per case. The table
  // is not const because each routine is moved out. Note the differing orders: the init call sends
  // platform before device_id, the event the other way round, and an empty token leaves
  // Authorization out altogether.
  Case cases[] = {
      {"GET without headers", HttpClientUtility::GetRequest(url, Keep()), "GET", {"Content-Type"}, "application/json", ""},
      {"GET with headers",
       HttpClientUtility::GetCallbackWithHeaders(url, {{"key", "k"}, {"Authorization", "Bearer t"}}, Keep()), "GET",
       {"Content-Type", "key", "Authorization"}, "application/json", ""},
      {"empty POST with headers", HttpClientUtility::PostCallbackWithHeaders(url, {{"Token", "t"}}, Keep()), "POST",
       {"Content-Type", "Token"}, "application/json", ""},
      {"a caller's Content-Type takes the first place",
       HttpClientUtility::PostCallbackWithHeaders(url, {{"key", "k"}, {"Content-Type", "text/plain"}}, Keep(),
                                                  GameInfoPayload{"id-1"}),
       "POST", {"Content-Type", "key"}, "text/plain", ""},
      {"the init call's order",
       HttpClientUtility::PostCallbackWithHeaders(url, GamingHeaders::Init("tok", "k", {"dev", "Linux", "1.0"}), Keep()),
       "POST", {"Content-Type", "Authorization", "key", "platform", "device_id", "version"}, "application/json", ""},
      {"the event's order",
       HttpClientUtility::PostCallbackWithHeaders(url, GamingHeaders::Event("tok", true, "k", {"dev", "Linux", "1.0"}),
                                                  Keep(), GameEventLogData{"UE", 3}),
       "POST", {"Content-Type", "Authorization", "key", "device_id", "platform", "version"}, "application/json",
       R"({"event_type":"UE","score":3})"},
      {"a guest's event carries no bearer",
       HttpClientUtility::PostCallbackWithHeaders(url, GamingHeaders::Event("", true, "k", {"dev", "Linux", "1.0"}),
                                                  Keep()),
       "POST", {"Content-Type", "key", "device_id", "platform", "version"}, "application/json", ""},
      {"PUT", HttpClientUtility::Send(HttpClientUtility::CreateRequest(url, HttpClientUtility::RequestType::PUT, "{}"), Keep()),
       "PUT", {"Content-Type"}, "application/json", "{}"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Comparing with the count beforehand shows that each case sends exactly one request, and that
    // the last one recorded belongs to this case.
    const size_t before = platform.Count("/x");
    EXPECT_EQ(Run(std::move(c.routine)), sky::HttpResult::Success);
    ASSERT_EQ(platform.Count("/x"), before + 1);
    const auto seen = platform.Requests("/x").back();
    EXPECT_EQ(seen.method, c.method);
    EXPECT_EQ(seen.HeaderOrder(watched), c.order);
    EXPECT_EQ(seen.Header("Content-Type"), c.contentType);
    // The text/plain case lists no body in the table, as its long record is compared after the
    // loop.
    if (std::string(c.what).find("caller's Content-Type") == std::string::npos) {
      EXPECT_EQ(seen.body, c.body);
    }
  }
  // Index 3 is the fourth case of the table, so inserting or moving cases above it changes which
  // request is read. The record's empty strings are written as "" and its unset description as
  // null.
  EXPECT_EQ(platform.Requests("/x")[3].body, R"({"id":"id-1","name":"","thumbnail":"","description":null,)"
                                              R"("xp_generated_type":"","default_leaderboard_type":""})");
}

// What decides is whether the body reads as the record, not the status code: a 404 with a full
// record succeeds, while a 200 with broken or wrongly typed content fails.
TEST_F(RequestLayerTest, AwaitedAnswersAreReadWholeOrFailWithTheReason) {
  struct Case {
    const char* what;
    Response answer;
    bool ok;
    const char* error;
  };
  // The expected error is a fragment. For wrong types it names the field and what was wanted, and
  // for an empty body with status 500 the status itself is the reason. Cases that succeed leave it
  // unused.
  const Case cases[] = {
      {"a record", Response::Json(200, R"({"status": 200, "payload": {"id": "g1", "extra": 1}})"), true, ""},
      {"an error status with a record still reads", Response::Json(404, R"({"status": 404, "payload": {"id": "g1"}})"), true, ""},
      {"garbage", Response::Text(200, "<html>oops</html>"), false, "not valid JSON"},
      {"wrong types", Response::Json(200, R"({"status": "200", "payload": {"id": "g1"}})"), false,
       "status: expected a whole number"},
      {"an empty 500", Response::Text(500, ""), false, "500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same address is asked in each case and the platform's answer is swapped, so the calls
    // differ in nothing but what comes back.
    platform.SetAnswer([&](const sky::httpd::Request&) { return c.answer; });
    HttpCall<GameInfo> call = HttpClientUtility::Get<GameInfo>(platform.url() + "/info");
    // The call object holds the result and has to stay alive while its routine runs, so it is kept
    // in a local and read after the routine has ended.
    ASSERT_TRUE(RunToEnd(call.Wait()));
    ASSERT_TRUE(call.done());
    EXPECT_EQ(call.failed(), !c.ok);
    if (c.ok) {
      EXPECT_EQ(call.result().payload.id, "g1");
    } else {
      EXPECT_NE(call.error().find(c.error), std::string::npos) << call.error();
    }
  }
}

// Sends a record and reads one back through the second client, showing that answers are read alike
// and that the difference lies in how a body is written.
TEST_F(RequestLayerTest, TheOlderTwinWritesBodiesWithTheFieldOnlyUtility) {
  platform.SetAnswer([](const sky::httpd::Request&) {
    return Response::Json(200, R"({"status": 200, "payload": {"id": "g1"}})");
  });
  HttpCall<GameInfo> posted = _CustomScripts::HttpClient::Post<GameInfo>(platform.url() + "/twin", GameEventLogData{"x", 1});
  ASSERT_TRUE(RunToEnd(posted.Wait()));
  ASSERT_FALSE(posted.failed()) << posted.error();
  EXPECT_EQ(posted.result().payload.id, "g1");
  // The field-only utility writes every field, the unset attribute block too; the request layer leaves it out.
  EXPECT_EQ(platform.Requests("/twin").back().body, R"({"event_type":"x","score":1,"attr_data":null})");
  HttpCall<GameInfo> got = _CustomScripts::HttpClient::Get<GameInfo>(platform.url() + "/twin");
  ASSERT_TRUE(RunToEnd(got.Wait()));
  EXPECT_EQ(got.result().status, 200);
  EXPECT_EQ(platform.Requests("/twin").back().method, "GET");
}

// A slow server and an absent one must look the same to the caller: a connection error, delivered
// once, after which the game still runs.
TEST_F(RequestLayerTest, AServerThatIsDownOrTooSlowFailsTheCallAndTheGamePlaysOn) {
  HttpClientUtility::timeoutSeconds = 0.5;
  platform.SetAnswer([](const sky::httpd::Request&) {
    Response r = Response::Json(200, "{}");
    r.delay = std::chrono::seconds(5);
    return r;
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(HttpClientUtility::GetRequest(platform.url() + "/slow", Keep())), sky::HttpResult::ConnectionError);
  // Four seconds lies between the 0.5-second time-out and the 5-second answer. It leaves a slow
  // machine plenty of room, yet fails if the call waits for the answer.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4)) << "the time-out ends the wait";
  const std::string down = "http://127.0.0.1:" + std::to_string(sky::testing::UnusedPort()) + "/x";
  EXPECT_EQ(Run(HttpClientUtility::GetRequest(down, Keep())), sky::HttpResult::ConnectionError);
  EXPECT_EQ(callbacks, 2) << "each caller hears back exactly once";
  StartRun();
  StepSeconds(0.5);
  EXPECT_GT(movement->transform()->position().z, 1.0f) << "the run goes on";
}

// A request belongs to the component that started its routine: disabling that component must keep
// a later answer from reaching the callback.
TEST_F(RequestLayerTest, StoppingTheCallingComponentAbandonsItsRequest) {
  platform.SetAnswer([](const sky::httpd::Request&) {
    Response r = Response::Json(200, "{}");
    r.delay = std::chrono::milliseconds(300);
    return r;
  });
  // Started directly and not through RunToEnd, because the routine has to be cut off in the middle
  // and must not be waited for.
  logger->StartCoroutine(HttpClientUtility::GetRequest(platform.url() + "/held", Keep()));
  // The request must have reached the server first. Stopping earlier would only show that an
  // unsent request is not answered.
  ASSERT_TRUE(WaitFor([&] { return platform.Count("/held") == 1; }));
  logger->set_enabled(false);  // ends its routines
  // Steps 0.6 seconds, twice the answer's delay of 300 milliseconds, so a callback that was still
  // attached would have had its chance to run.
  StepSeconds(0.6);
  EXPECT_EQ(callbacks, 0) << "an abandoned request calls nobody back";
}

// Makes a real PNG in memory, serves it for one path and plain text for the other, and checks both
// what the caller is told and what it is given.
TEST_F(RequestLayerTest, PicturesDecodeIntoTexturesAndAnythingElseGivesNone) {
  // Width and height differ, so a decoder that swapped them would be caught by the size checks.
  sky::Texture2D picture(3, 2, sky::Color(1, 0, 0, 1));
  std::vector<uint8_t> png;
  ASSERT_TRUE(picture.EncodeToPNG(png));
  const std::string pngBytes(png.begin(), png.end());
  platform.SetAnswer([&](const sky::httpd::Request& r) {
    return r.path == "/p.png" ? Response::Text(200, pngBytes, "image/png") : Response::Text(200, "not a picture");
  });
  std::shared_ptr<sky::Texture2D> got;
  // Texture routines hand over a second argument, so Keep does not fit. This callback sets the
  // shared outcome itself, which Run depends on.
  auto keep = [&](sky::HttpRequest& r, std::shared_ptr<sky::Texture2D> t) {
    last = r.result();
    got = std::move(t);
  };
  EXPECT_EQ(Run(HttpClientUtility::DownloadTextureRoutine(platform.url() + "/p.png", keep)), sky::HttpResult::Success);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->width(), 3);
  EXPECT_EQ(got->height(), 2);
  // The server answers 200 here as well, so the failure comes from the body not being a picture.
  EXPECT_NE(Run(HttpClientUtility::DownloadTextureRoutine(platform.url() + "/x.txt", keep)), sky::HttpResult::Success);
  // The earlier picture was still held, so a null now shows that the callback ran again and was
  // handed no texture.
  EXPECT_EQ(got, nullptr);
}

}  // namespace
}  // namespace skyvane::test
