// The HTTP client against our own server on 127.0.0.1: what goes out, what comes back, and how each failure
// is reported. Every wait is a bounded pump loop.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/http/FileUrl.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpForm.h"
#include "services/httpd/HttpServer.h"
#include "tests/http/HttpTestSupport.h"

namespace sky {
namespace {

using namespace std::chrono_literals;
using httpd::Request;
using httpd::Response;
using sky::testing::PumpUntil;

// Answers with what it received, so a test can check the request as the server saw it.
Response Echo(const Request& request) {
  // The values are checked by the tests through lower-case names, so the spelling the client used
  // does not matter. A name sent twice shows up as one value joined with a comma, for example
  // "application/json,text/plain", which is how a failed replacement would be noticed.
  nlohmann::json headers = nlohmann::json::object();
  for (const auto& [name, value] : request.headers) {
    std::string key = name;
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    headers[key] = headers.contains(key) ? headers[key].get<std::string>() + "," + value : value;
  }
  nlohmann::json out = {{"method", request.method}, {"body", request.body}, {"headers", headers},
                        {"query", request.query}};
  // dump() throws on text that is not valid UTF-8, so tests with binary bodies use "/capture"
  // instead of this handler.
  Response r = Response::Json(200, out.dump());
  r.headers.emplace_back("X-Served-By", "echo");
  return r;
}

// Gives each test its own server and client, so request counts and captured requests do not carry
// over. The client only moves forward when the test thread pumps it, while the server answers from
// outside that thread; data shared with a handler therefore needs a lock or must be complete
// before the server starts.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Route("*", "/echo", Echo);
    server_.Route("GET", "/status/*", [](const Request& request) {
      // Cuts off the 8 characters of "/status/", so "/status/404" leaves "404" and the answer has
      // status 404.
      int status = std::stoi(request.path.substr(std::string("/status/").size()));
      return Response::Text(status, "body of " + std::to_string(status));
    });
    server_.Route("GET", "/slow", [](const Request&) {
      Response r = Response::Text(200, "late");
      // Must stay longer than the 2500 ms bound in SlowAnswerTimesOut, or a client that simply
      // waited for the answer would pass there.
      r.delay = 3s;
      return r;
    });
    server_.Route("GET", "/big", [this](const Request&) {
      Response r = Response::Text(200, big_, "application/octet-stream");
      // 3 MiB in pieces of 128 KiB makes 24 pieces, so the body is spread over many pumps and
      // progress can be watched.
      r.paceBytes = 128 * 1024;
      r.pacePause = 5ms;
      return r;
    });
    server_.Route("GET", "/to-file", [](const Request&) {
      Response r = Response::Text(302, "");
      r.headers.emplace_back("Location", "file:///etc/hostname");
      return r;
    });
    server_.Route("GET", "/to-echo", [](const Request&) {
      Response r = Response::Text(302, "");
      r.headers.emplace_back("Location", "/echo");
      return r;
    });
    server_.Route("*", "/capture", [this](const Request& request) {
      // The handler writes while the test thread may read through Captured(), so both take the
      // same mutex.
      std::lock_guard<std::mutex> lock(capturedMutex_);
      captured_ = request;
      return Response::Text(204, "");
    });
    big_.resize(3 * 1024 * 1024);
    // The first term changes from byte to byte and the second every 512 bytes, so neighbouring
    // blocks differ: byte 0 is 0, while byte 512 is 0 ^ 1 = 1. A body with a block lost or doubled
    // would not compare equal.
    for (size_t i = 0; i < big_.size(); ++i) big_[i] = static_cast<char>((i * 131) ^ (i >> 9));
    // Start comes last, after the routes and big_ are ready, so no handler can see them half made.
    // A failed ASSERT here makes gtest skip the test body.
    ASSERT_TRUE(server_.Start());
  }

  // Sends and pumps until the completion callback has run; returns how often it ran.
  int Run(const std::shared_ptr<HttpRequest>& request, std::chrono::milliseconds limit = 10s) {
    // Callers compare the count with 1: 0 means the limit ran out first, 2 or more means the
    // callback was repeated.
    int calls = 0;
    client_.Send(request, [&](HttpRequest& r) {
      // The callback must get the very object that was sent, not a copy, since tests read the
      // result from their own pointer.
      EXPECT_EQ(&r, request.get());
      ++calls;
    });
    EXPECT_TRUE(PumpUntil(client_, [&] { return calls > 0; }, limit));
    // A few more frames show that the callback does not come twice.
    for (int i = 0; i < 5; ++i) client_.Pump();
    return calls;
  }

  // Joined without adding a slash or escaping anything, so callers pass a leading slash and a
  // query already in URL form.
  std::string Url(std::string_view path) const { return server_.BaseUrl() + std::string(path); }

  // Returns the parsed echo, so the checks here are EXPECTs: an ASSERT cannot be used in a
  // function that returns a value. The false argument makes parse give a discarded value for bad
  // JSON instead of throwing.
  nlohmann::json EchoOf(const std::shared_ptr<HttpRequest>& request) {
    EXPECT_EQ(Run(request), 1);
    EXPECT_EQ(request->result(), HttpResult::Success) << request->error();
    return nlohmann::json::parse(request->text(), nullptr, false);
  }

  httpd::Server server_;
  HttpClient client_;
  // Both the body served by "/big" and the reference that the downloaded text is compared with.
  std::string big_;
  // The last request to "/capture", whole (its body may be binary).
  Request Captured() {
    // Returns a copy made under the lock, so the caller can examine it after the lock is released.
    std::lock_guard<std::mutex> lock(capturedMutex_);
    return captured_;
  }
  std::mutex capturedMutex_;
  // Overwritten by each request to "/capture"; until the first one arrives it is a default
  // Request.
  Request captured_;
};

// Sends each case to the echo route and compares the method and body the server saw. POST and PUT
// appear both with and without a body.
TEST_F(HttpClientTest, SendsEveryMethodByItsNameWithItsBody) {
  struct Case {
    const char* method;
    const char* body;  // nullptr: no body set
  };
  const Case cases[] = {{"GET", nullptr},       {"POST", "{\"a\":1}"}, {"PUT", "put body"},
                        {"DELETE", nullptr},    {"PATCH", "[1,2]"},   {"OPTIONS", nullptr},
                        {"POST", nullptr},      {"PUT", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + (c.body ? " with body" : " without body"));
    auto request = HttpRequest::Create(Url("/echo"), c.method);
    // Without a body SetBody is not called at all, which is a different case from setting an empty
    // string.
    if (c.body) request->SetBody(std::string(c.body));
    nlohmann::json seen = EchoOf(request);
    EXPECT_EQ(seen["method"], c.method);
    // The echo reports the body as a string, so a request without one appears as "".
    EXPECT_EQ(seen["body"], c.body ? c.body : "");
    EXPECT_EQ(request->responseCode(), 200);
    // A raw body carries no type unless the caller gives one.
    EXPECT_FALSE(seen["headers"].contains("content-type"));
    // A POST must state its length even when it has nothing to send: {"a":1} gives "7" and no body
    // gives "0".
    if (std::string(c.method) == "POST") {
      EXPECT_EQ(seen["headers"]["content-length"], c.body ? std::to_string(strlen(c.body)) : "0");
    }
  }
}

// The echo route takes any method and builds a JSON body for HEAD too. The client must end with
// empty text, yet still expose the headers the handler set.
TEST_F(HttpClientTest, HeadGetsHeadersWithoutBody) {
  auto request = HttpRequest::Create(Url("/echo"), "HEAD");
  EXPECT_EQ(Run(request), 1);
  EXPECT_EQ(request->result(), HttpResult::Success);
  EXPECT_EQ(request->text(), "");
  EXPECT_EQ(request->GetResponseHeader("x-served-by"), "echo");
}

TEST_F(HttpClientTest, RequestHeadersReplaceByNameAndResponseHeadersAreReadable) {
  auto request = HttpRequest::Create(Url("/echo?x=1&y=two"), "POST");
  request->SetRequestHeader("Content-Type", "application/json");
  request->SetRequestHeader("key", "game-key");
  // The match ignores case and the entry is changed in place, so the list ends as Content-Type,
  // key, X-Empty: three entries, with the first spelling kept.
  request->SetRequestHeader("content-type", "text/plain");  // a later value for the same name wins
  // An empty value must still be sent. If the header were dropped, the lookup below would give
  // null, which is not equal to "".
  request->SetRequestHeader("X-Empty", "");
  request->SetBody(std::string("{}"));
  nlohmann::json seen = EchoOf(request);
  EXPECT_EQ(seen["headers"]["content-type"], "text/plain");
  EXPECT_EQ(seen["headers"]["key"], "game-key");
  EXPECT_EQ(seen["headers"]["x-empty"], "");
  EXPECT_EQ(seen["query"], "x=1&y=two");
  EXPECT_EQ(request->GetResponseHeader("X-SERVED-BY"), "echo");
  EXPECT_EQ(request->GetResponseHeader("Content-Type"), "application/json");
  EXPECT_EQ(request->GetResponseHeader("missing"), "");
  // An ASSERT, because the next line reads element 0.
  ASSERT_EQ(request->requestHeaders().size(), 3u);
  EXPECT_EQ(request->requestHeaders()[0].first, "Content-Type");  // kept its place
}

TEST_F(HttpClientTest, HeaderThatWouldSmuggleAnotherIsRefused) {
  // Created before the headers are set, so that it catches the messages logged by the refusals.
  LogCapture log;
  auto request = HttpRequest::Create(Url("/echo"));
  // The line break inside the value would end the Token line and start an X-Admin line of its own.
  // The other two have a space in the name and no name at all.
  EXPECT_FALSE(request->SetRequestHeader("Token", "abc\r\nX-Admin: 1"));
  EXPECT_FALSE(request->SetRequestHeader("Bad Name", "v"));
  EXPECT_FALSE(request->SetRequestHeader("", "v"));
  // A refusal leaves the request usable. It goes out without the refused header, which is dropped
  // whole and not cut down to the part before the line break.
  nlohmann::json seen = EchoOf(request);
  EXPECT_FALSE(seen["headers"].contains("x-admin"));
  EXPECT_FALSE(seen["headers"].contains("token"));
  EXPECT_TRUE(log.Contains("refused request header"));
  // The refused value is a secret-shaped text; it must not reach the log.
  EXPECT_FALSE(log.Contains("abc"));
}

TEST_F(HttpClientTest, BinaryBodyArrivesIntact) {
  std::string bytes;
  // Runs through all 256 byte values and is longer than 64 KiB. The first byte is zero, so
  // handling the body as a C string would send nothing.
  for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>(i % 256));
  auto request = HttpRequest::Create(Url("/capture"), "PUT");
  request->SetBody(bytes);
  EXPECT_EQ(Run(request), 1);
  EXPECT_EQ(request->result(), HttpResult::Success);
  EXPECT_EQ(request->responseCode(), 204);
  // Compared inside EXPECT_TRUE so that a failure does not print 70000 binary bytes.
  EXPECT_TRUE(Captured().body == bytes);
}

TEST_F(HttpClientTest, FormsEncodeAsUrlencodedOrMultipart) {
  // Without a file the form is urlencoded: a space becomes +, & becomes %26, = becomes %3D and %
  // becomes %25. Other characters are escaped byte by byte in UTF-8, so ü turns into %C3%BC.
  HttpForm plain;
  plain.AddField("user name", "a&b=c");
  plain.AddField("ünï", "100%");
  auto request = HttpRequest::Create(Url("/echo"), "POST");
  request->SetForm(plain);
  nlohmann::json seen = EchoOf(request);
  EXPECT_EQ(seen["headers"]["content-type"], "application/x-www-form-urlencoded");
  EXPECT_EQ(seen["body"], "user+name=a%26b%3Dc&%C3%BCn%C3%AF=100%25");

  HttpForm withFile;
  withFile.AddField("id", "7");
  // The explicit length of 6 keeps the zero byte and the one after it; built from the bare
  // literal, the string would stop after "PNG". Adding a file is what switches the form to
  // multipart.
  withFile.AddFile("picture", std::string("\x89PNG\0\1", 6), "me.png", "image/png");
  auto upload = HttpRequest::Create(Url("/capture"), "POST");
  upload->SetForm(withFile);
  EXPECT_EQ(Run(upload), 1);
  Request sent = Captured();
  std::string type = sent.Header("Content-Type");
  const std::string prefix = "multipart/form-data; boundary=";
  // rfind with position 0 tests for a prefix. It has to hold before the boundary is cut out, since
  // substr throws when the text is shorter than the prefix.
  ASSERT_EQ(type.rfind(prefix, 0), 0u) << type;
  std::string boundary = type.substr(prefix.size());
  // The client picks the boundary, so the expected body is rebuilt around the one it announced.
  // Each part opens with "--" and the boundary, parts keep the order in which they were added, and
  // the last boundary is followed by another "--".
  std::string expected = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"id\"\r\n\r\n7\r\n" + "--" +
                         boundary + "\r\nContent-Disposition: form-data; name=\"picture\"; filename=\"me.png\"\r\n" +
                         "Content-Type: image/png\r\n\r\n" + std::string("\x89PNG\0\1", 6) + "\r\n--" + boundary + "--\r\n";
  EXPECT_EQ(sent.body, expected);
}

TEST_F(HttpClientTest, ErrorStatusesAreProtocolErrorsWithTheirBody) {
  // An error status still carries a readable body and code; only the result differs from a
  // success. The error text starts with the status line.
  for (int status : {400, 404, 500, 503}) {
    SCOPED_TRACE(status);
    auto request = HttpRequest::Create(Url("/status/" + std::to_string(status)));
    EXPECT_EQ(Run(request), 1);
    EXPECT_EQ(request->result(), HttpResult::ProtocolError);
    EXPECT_EQ(request->responseCode(), status);
    EXPECT_EQ(request->text(), "body of " + std::to_string(status));
    EXPECT_EQ(request->error().rfind("HTTP/1.1 " + std::to_string(status), 0), 0u) << request->error();
  }
  // No route matches this path, so the 404 comes from the server itself and not from a handler.
  auto missing = HttpRequest::Create(Url("/nothing-here"));
  Run(missing);
  EXPECT_EQ(missing->error(), "HTTP/1.1 404 Not Found");
}

TEST_F(HttpClientTest, SlowAnswerTimesOut) {
  auto request = HttpRequest::Create(Url("/slow"));
  // The three times must stay in this order: timeout 0.3 s, accepted upper bound 2.5 s, answer
  // after 3 s.
  request->SetTimeoutSeconds(0.3);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(request), 1);
  // A timeout shares its result value with refused connections and aborts; the error text tells
  // them apart.
  EXPECT_EQ(request->result(), HttpResult::ConnectionError);
  EXPECT_EQ(request->error(), "Request timeout");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
}

TEST_F(HttpClientTest, RefusedConnectionAndBadUrlsReportConnectionErrors) {
  // A port where nobody listens, a scheme the client does not speak, text that is no URL, and
  // nothing at all. Each must still complete through the callback, exactly once, instead of
  // failing inside Send.
  const std::string urls[] = {fmt::format("http://127.0.0.1:{}/x", testing::UnusedPort()), "ftp://127.0.0.1/x",
                              "not a url", ""};
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    auto request = HttpRequest::Create(url);
    EXPECT_EQ(Run(request), 1);
    EXPECT_EQ(request->result(), HttpResult::ConnectionError);
    // The code stays 0 because no HTTP answer arrived.
    EXPECT_EQ(request->responseCode(), 0);
    EXPECT_FALSE(request->error().empty());
  }
}

TEST_F(HttpClientTest, BigBodyReportsGrowingProgressUpToOne) {
  auto request = HttpRequest::Create(Url("/big"));
  std::vector<float> seen;
  request->SetOnProgress([&](HttpRequest& r, float progress) {
    // The value handed to the callback must agree with what the request reports at that moment.
    EXPECT_EQ(progress, r.downloadProgress());
    seen.push_back(progress);
  });
  // Starts below zero so that a first reading of 0 passes the comparison.
  float polled = -1;
  bool pollGrew = true;
  int calls = 0;
  client_.Send(request, [&](HttpRequest&) { ++calls; });
  // PumpUntil calls this condition before each pump and once after the last, so progress is read
  // every round. Equal readings are allowed here, as a round may bring no new bytes; the callback
  // values checked below must strictly grow.
  ASSERT_TRUE(PumpUntil(client_, [&] {
    float now = request->downloadProgress();
    pollGrew = pollGrew && now >= polled;
    polled = now;
    return calls == 1;
  }));
  EXPECT_TRUE(pollGrew);
  ASSERT_EQ(request->result(), HttpResult::Success) << request->error();
  EXPECT_EQ(request->text().size(), big_.size());
  EXPECT_TRUE(request->text() == big_);
  ASSERT_GE(seen.size(), 3u) << "a paced 3 MB body should arrive over several frames";
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  // The callback is not used to announce 0; its first call already reports received bytes.
  EXPECT_GT(seen.front(), 0.0f);
  EXPECT_EQ(seen.back(), 1.0f);
  EXPECT_EQ(request->downloadProgress(), 1.0f);
}

TEST_F(HttpClientTest, ResponseOverItsLimitIsADataProcessingError) {
  auto request = HttpRequest::Create(Url("/big"));
  // The body is 3 MiB against a limit of 1000 bytes. The count checked below must not pass the
  // limit, even though the server sends far larger pieces.
  request->SetMaxResponseBytes(1000);
  EXPECT_EQ(Run(request), 1);
  EXPECT_EQ(request->result(), HttpResult::DataProcessingError);
  EXPECT_LE(request->downloadedBytes(), 1000u);
}

TEST_F(HttpClientTest, ProcessorDecidesWhetherAnAnswerIsUsable) {
  for (bool accept : {true, false}) {
    auto request = HttpRequest::Create(Url("/echo"));
    int processed = 0;
    // Runs once, when the text is already there, and has the last word: returning false turns a
    // good answer into DataProcessingError, with the string it filled in as the request's error.
    request->SetProcessor([&](HttpRequest& r, std::string& error) {
      ++processed;
      EXPECT_FALSE(r.text().empty());
      if (!accept) error = "not a bundle";
      return accept;
    });
    EXPECT_EQ(Run(request), 1);
    EXPECT_EQ(processed, 1);
    EXPECT_EQ(request->result(), accept ? HttpResult::Success : HttpResult::DataProcessingError);
    if (!accept) {
      EXPECT_EQ(request->error(), "not a bundle");
    }
  }
  // Never asked about an error answer.
  auto failed = HttpRequest::Create(Url("/status/500"));
  bool asked = false;
  failed->SetProcessor([&](HttpRequest&, std::string&) { return asked = true; });
  Run(failed);
  EXPECT_FALSE(asked);
  EXPECT_EQ(failed->result(), HttpResult::ProtocolError);
}

TEST_F(HttpClientTest, AbortEndsTheRequestOnceAsConnectionError) {
  auto request = HttpRequest::Create(Url("/slow"));
  int calls = 0;
  client_.Send(request, [&](HttpRequest&) { ++calls; });
  // Waits until the server has the request, so the abort hits one that is really under way. The
  // answer is 3 s off and cannot come first.
  ASSERT_TRUE(PumpUntil(client_, [&] { return server_.RequestCount("/slow") == 1; }));
  request->Abort();
  EXPECT_FALSE(request->isDone());  // the callback still comes from Pump
  client_.Pump();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(request->result(), HttpResult::ConnectionError);
  EXPECT_EQ(request->error(), "Request aborted");
  EXPECT_EQ(client_.inFlight(), 0u);
  request->Abort();  // a second abort changes nothing
  for (int i = 0; i < 3; ++i) client_.Pump();
  EXPECT_EQ(calls, 1);

  // Aborted before it is sent: sending reports the abort and starts nothing.
  auto early = HttpRequest::Create(Url("/echo"));
  early->Abort();
  // Empties the server's request log, so the zero expected for "/echo" counts from here.
  server_.ClearLog();
  EXPECT_EQ(Run(early), 1);
  EXPECT_EQ(early->error(), "Request aborted");
  EXPECT_EQ(server_.RequestCount("/echo"), 0);
}

TEST_F(HttpClientTest, RequestsRunSideBySideAndCallbacksMaySendMore) {
  std::vector<std::shared_ptr<HttpRequest>> requests;
  int done = 0;
  auto slow = HttpRequest::Create(Url("/slow"));
  // Longer than the 3 s delay, so the slow request does not end by timeout while the others run.
  slow->SetTimeoutSeconds(5);
  client_.Send(slow, [&](HttpRequest&) { ++done; });
  for (int i = 0; i < 6; ++i) {
    auto r = HttpRequest::Create(Url("/echo?n=" + std::to_string(i)));
    requests.push_back(r);
    // i is captured by value because the loop changes it before the callback runs; the rest is by
    // reference and outlives the pumps below.
    client_.Send(r, [&, i](HttpRequest& finished) {
      ++done;
      if (i == 0) {  // a follow-up request started from a completion callback
        auto next = HttpRequest::Create(Url("/echo?n=followup"));
        requests.push_back(next);
        // This Send happens while Pump is handing out callbacks, so the client must accept new
        // requests at that point.
        client_.Send(next, [&](HttpRequest&) { ++done; });
      }
      EXPECT_EQ(finished.result(), HttpResult::Success);
    });
  }
  // The six quick ones and the follow-up finish while the slow one is still waiting.
  ASSERT_TRUE(PumpUntil(client_, [&] { return done == 7; }));
  EXPECT_FALSE(slow->isDone());
  slow->Abort();
  client_.Pump();
  // Six quick requests, one follow-up and the aborted slow one make 8.
  EXPECT_EQ(done, 8);
}

// The first Location is a bare path, resolved against the server. The second points to a local
// file: the result may be any failure, but no file content may appear in the text.
TEST_F(HttpClientTest, RedirectsAreFollowedOnlyToWebAddresses) {
  auto web = HttpRequest::Create(Url("/to-echo"));
  EXPECT_EQ(Run(web), 1);
  EXPECT_EQ(web->result(), HttpResult::Success);
  EXPECT_NE(web->text().find("\"method\":\"GET\""), std::string::npos);

  auto local = HttpRequest::Create(Url("/to-file"));
  EXPECT_EQ(Run(local), 1);
  EXPECT_NE(local->result(), HttpResult::Success);
  EXPECT_EQ(local->text(), "");
}

TEST_F(HttpClientTest, FileUrlsServeInstalledContent) {
  testing::ScratchDir dir;
  std::string bytes(100000, 'x');
  bytes[5] = '\0';
  // A space, %, #, ? and non-ASCII letters each need escaping in a URL; left as it is, # would
  // start a fragment and ? a query, cutting the path short. The zero byte at index 5 shows that
  // the content is not treated as a C string.
  auto file = dir.Write("Sky vane 100%/#1 ?ünï/catalog.json", bytes);
  auto request = HttpRequest::Create(FileUrl(file));
  EXPECT_EQ(Run(request), 1);
  EXPECT_EQ(request->result(), HttpResult::Success) << request->error();
  EXPECT_TRUE(request->text() == bytes);
  EXPECT_EQ(request->downloadProgress(), 1.0f);

  auto missing = HttpRequest::Create(FileUrl(dir.path() / "nope.json"));
  EXPECT_EQ(Run(missing), 1);
  // A missing file is reported like a host that cannot be reached, not as a 404.
  EXPECT_EQ(missing->result(), HttpResult::ConnectionError);
}

// The browser's client reads file: URLs itself, through this reading of the address.
TEST(FileUrlPathTest, ReadsBackWhatFileUrlWritesAndRefusesOtherPlaces) {
  testing::ScratchDir dir;
  // The file is never created, as only the text of the path is converted. FileUrl yields an
  // absolute, normalised path, so the expected value is put in that form too.
  const auto odd = dir.path() / "Sky vane 100%" / "#1 ?ünï" / "catalog.json";
  EXPECT_EQ(FileUrlPath(FileUrl(odd)), std::filesystem::absolute(odd).lexically_normal().generic_string());
  const std::pair<const char*, const char*> cases[] = {
      {"file:///content/a%20b.json", "/content/a b.json"},
      {"FILE://localhost/x%2fy", "/x/y"},
      {"file:///50%", "/50%"},          // a lone % is a character, not an escape
      {"file:///bad%zz", "/bad%zz"},
      {"file://elsewhere/etc/passwd", ""},  // another host's file is not ours to read
      {"file://relative", ""},
      {"http:///content/a", ""},
      {"file:/", ""},
  };
  for (const auto& [url, path] : cases) EXPECT_EQ(FileUrlPath(url), path) << url;
}

TEST_F(HttpClientTest, SendingARequestTwiceIsRefused) {
  LogCapture log;
  auto request = HttpRequest::Create(Url("/echo"));
  int first = 0, second = 0;
  client_.Send(request, [&](HttpRequest&) { ++first; });
  // The second call gets a log line and no callback, so code waiting on it would wait forever. The
  // first send carries on undisturbed and the server sees one request.
  client_.Send(request, [&](HttpRequest&) { ++second; });
  ASSERT_TRUE(PumpUntil(client_, [&] { return first == 1; }));
  for (int i = 0; i < 3; ++i) client_.Pump();
  EXPECT_EQ(second, 0);
  EXPECT_TRUE(log.Contains("sent twice"));
  EXPECT_EQ(server_.RequestCount("/echo"), 1);
}

TEST_F(HttpClientTest, DestroyingTheClientMidRequestIsQuiet) {
  int calls = 0;
  // Created outside the block so that it outlives the client and its final state can be read.
  auto request = HttpRequest::Create(Url("/slow"));
  {
    HttpClient client;
    client.Send(request, [&](HttpRequest&) { ++calls; });
    ASSERT_TRUE(PumpUntil(client, [&] { return server_.RequestCount("/slow") == 1; }));
  }
  // Destroying the client does not run the callback, which may refer to things already gone, but
  // the request is still given a final result.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(request->result(), HttpResult::ConnectionError);
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

// Two engines share the client: each answer runs in the engine that asked, whichever pumps, and an answer to
// an engine that has ended runs nowhere (its callback would reach into the other engine's game).
TEST_F(HttpClientTest, AnAnswerReachesOnlyTheEngineThatAskedAndNoneOnceThatEngineHasEnded) {
  LogCapture log;
  // The engine made last is the current one, so b is current except inside an EngineScope for a.
  auto a = std::make_unique<Engine>();
  auto b = std::make_unique<Engine>();
  // 0 stands for not heard yet; otherwise the slot holds the id of the engine that was current
  // when the callback ran.
  uint64_t heardIn[2] = {0, 0};
  auto fromA = HttpRequest::Create(Url("/echo"));
  auto fromB = HttpRequest::Create(Url("/echo"));
  {
    EngineScope scope(*a);
    client_.Send(fromA, [&](HttpRequest&) { heardIn[0] = Engine::CurrentId(); });
  }
  client_.Send(fromB, [&](HttpRequest&) { heardIn[1] = Engine::CurrentId(); });
  // a's transfer finishes while b pumps, so isDone() turns true for it although its callback has
  // not run.
  ASSERT_TRUE(PumpUntil(client_, [&] { return fromA->isDone() && heardIn[1] != 0; }));
  EXPECT_EQ(heardIn[1], b->id());
  EXPECT_EQ(heardIn[0], 0u) << "b's pump leaves a's answer for a";
  {
    EngineScope scope(*a);
    ASSERT_TRUE(PumpUntil(client_, [&] { return heardIn[0] != 0; }));
  }
  EXPECT_EQ(heardIn[0], a->id());

  bool heard = false;
  auto orphan = HttpRequest::Create(Url("/echo"));
  client_.Send(orphan, [&](HttpRequest&) { heard = true; });
  b.reset();
  // Waiting for idle() as well shows that the answer has been dropped and is not still queued for
  // a later pump.
  ASSERT_TRUE(PumpUntil(client_, [&] { return orphan->isDone() && client_.idle(); }));
  for (int i = 0; i < 5; ++i) client_.Pump();
  EXPECT_FALSE(heard);
}

}  // namespace
}  // namespace sky
