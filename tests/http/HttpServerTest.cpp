// The test and dev server itself: its static folders never hand out a file from outside the folder, it copes
// with requests a browser would not send, and it always stops promptly.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "platform/core/Log.h"

#include "services/httpd/HttpServer.h"
#include "services/httpd/StaticFiles.h"
#include "tests/http/HttpTestSupport.h"

namespace sky {
namespace {

using namespace std::chrono_literals;
using httpd::Request;
using httpd::Response;
using httpd::ResolveStaticPath;

// Sets up a served folder "www" with a secret file beside it, plus three links. Two of them lead
// out of the folder without any ".." in the requested path, so a check of the path text alone
// would not catch them.
class StaticFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() / "www";
    dir_.Write("www/catalog.json", "{}");
    dir_.Write("www/bundles/env one.skb", "bundle");
    dir_.Write("secret.txt", "top secret");
    std::filesystem::create_symlink(dir_.path() / "secret.txt", root_ / "leak.txt");
    // Points to the parent of the served folder, which makes "up/secret.txt" name the secret.
    std::filesystem::create_directory_symlink(dir_.path(), root_ / "up");
    std::filesystem::create_symlink(root_ / "catalog.json", root_ / "alias.json");
  }
  testing::ScratchDir dir_;
  std::filesystem::path root_;
};

// Calls the resolver directly, without a server in between.
TEST_F(StaticFolderTest, OnlyFilesInsideTheFolderResolve) {
  struct Case {
    const char* path;
    int status;
  };
  // 403 is for a path that leaves the folder or is not written plainly, 400 for one that cannot be
  // decoded, 404 for one with no file to serve. Checks apply after decoding, so %2e%2e counts as
  // ".." and %2f as a slash. "./" and "//" are refused even where they would lead to a real file.
  const Case cases[] = {
      {"catalog.json", 200},
      {"bundles/env%20one.skb", 200},
      {"alias.json", 200},  // a link that stays inside is fine
      {"../secret.txt", 403},
      {"%2e%2e/secret.txt", 403},
      {"bundles/../../secret.txt", 403},
      {"..%2fsecret.txt", 403},
      {"bundles%2f..%2f..%2fsecret.txt", 403},
      {"..\\secret.txt", 403},
      {"%5c..%5csecret.txt", 403},
      {"/etc/passwd", 403},
      {"%2fetc%2fpasswd", 403},
      {"leak.txt", 403},
      {"up/secret.txt", 403},
      {"./catalog.json", 403},
      {"bundles//env%20one.skb", 403},
      {"catalog.json%00.png", 400},
      {"bad%zzescape", 400},
      {"trailing%2", 400},
      {"bundles", 404},  // a folder is not a file
      {"missing.json", 404},
      {"", 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto found = ResolveStaticPath(root_, c.path);
    EXPECT_EQ(found.status, c.status);
    if (found.status == 200) {
      // The resolver returns the path with links resolved, so the root is made canonical before
      // comparing; the temporary folder may itself lie behind a link.
      EXPECT_EQ(found.file.string().rfind(std::filesystem::canonical(root_).string(), 0), 0u);
    } else {
      // A refusal carries no path, so a caller that overlooks the status has nothing to open.
      EXPECT_TRUE(found.file.empty());
    }
  }
}

TEST_F(StaticFolderTest, ServedOverHttpWithoutLeaks) {
  httpd::Server server;
  server.ServeStatic("/content/", root_);
  ASSERT_TRUE(server.Start());
  auto get = [&](const std::string& target) {
    // RawExchange reads until the server closes, so without "Connection: close" each call would
    // sit out its 5 s receive timeout.
    return testing::RawExchange(server.port(),
                                "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  };
  std::string ok = get("/content/catalog.json");
  EXPECT_EQ(ok.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << ok;
  EXPECT_NE(ok.find("Content-Type: application/json\r\n"), std::string::npos);
  EXPECT_EQ(ok.substr(ok.size() - 2), "{}");
  // Sent raw, the way an attacker would, not normalised by a client library.
  for (const char* target : {"/content/../secret.txt", "/content/%2e%2e/secret.txt", "/content/leak.txt",
                             "/content//etc/passwd", "/content/up/secret.txt"}) {
    SCOPED_TRACE(target);
    std::string answer = get(target);
    // Checked apart from the status, since a 403 could still carry the file's text in its body.
    EXPECT_EQ(answer.find("top secret"), std::string::npos);
    EXPECT_EQ(answer.rfind("HTTP/1.1 403", 0), 0u) << answer;
  }
  // The path is valid, so the 405 is about the method alone.
  std::string post = testing::RawExchange(
      server.port(), "POST /content/catalog.json HTTP/1.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(post.rfind("HTTP/1.1 405", 0), 0u);
  server.Stop();
}

class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Route("*", "/echo", [](const Request& r) { return Response::Text(200, r.method + ":" + r.body); });
    // The return type is spelled out because a lambda that only throws would be deduced as
    // returning void.
    server_.Route("GET", "/throw", [](const Request&) -> Response { throw std::runtime_error("broken handler"); });
    server_.Route("GET", "/wait", [](const Request&) {
      Response r = Response::Text(200, "late");
      // Far longer than any limit in these tests, so only Stop can end this wait early.
      r.delay = 30s;
      return r;
    });
    ASSERT_TRUE(server_.Start());
  }
  std::string Raw(std::string_view bytes) { return testing::RawExchange(server_.port(), bytes); }
  httpd::Server server_;
};

TEST_F(HttpServerTest, MalformedRequestsGetClearErrors) {
  struct Case {
    std::string request;
    const char* statusLine;
  };
  // The 413 case sends no body, so it must be answered from the declared length alone. The last
  // case passes the header size limit with one 70000-character value, and "zz" fails because chunk
  // sizes are hexadecimal.
  const Case cases[] = {
      {"GARBAGE\r\n\r\n", "HTTP/1.1 400"},
      {"GET noslash HTTP/1.1\r\n\r\n", "HTTP/1.1 400"},
      {"GET / HTTP/2.0\r\n\r\n", "HTTP/1.1 400"},
      {"GET /echo HTTP/1.1\r\nNo colon here\r\n\r\n", "HTTP/1.1 400"},
      {"GET /echo HTTP/1.1\r\nX: 1\r\n folded\r\n\r\n", "HTTP/1.1 400"},
      {"POST /echo HTTP/1.1\r\nContent-Length: -5\r\n\r\n", "HTTP/1.1 400"},
      {"POST /echo HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n", "HTTP/1.1 413"},
      {"POST /echo HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", "HTTP/1.1 501"},
      {"POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "HTTP/1.1 400"},
      {"GET /echo HTTP/1.1\r\nX: " + std::string(70000, 'a') + "\r\n\r\n", "HTTP/1.1 431"},
  };
  for (const Case& c : cases) {
    // Shortened so that the 70000-character case does not flood the output.
    SCOPED_TRACE(c.request.substr(0, 60));
    std::string answer = Raw(c.request);
    EXPECT_EQ(answer.rfind(c.statusLine, 0), 0u) << answer.substr(0, 80);
  }
  // A handler that throws answers 500 instead of taking the process down.
  LogCapture log;
  EXPECT_EQ(Raw("GET /throw HTTP/1.1\r\nConnection: close\r\n\r\n").rfind("HTTP/1.1 500", 0), 0u);
  EXPECT_TRUE(log.Contains("httpd: handler for GET /throw failed: broken handler"));
  // The server is still serving afterwards.
  EXPECT_NE(Raw("GET /echo HTTP/1.1\r\nConnection: close\r\n\r\n").find("GET:"), std::string::npos);
}

TEST_F(HttpServerTest, ChunkedBodiesContinueAndKeepAliveWork) {
  // Two chunks of 5 and 7 bytes join to "hello, world". The text after the semicolon is a chunk
  // extension and the line after the 0 chunk a trailer; neither may end up in the body.
  std::string chunked = Raw(
      "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
      "5\r\nhello\r\n7;ext=1\r\n, world\r\n0\r\nTrailer: x\r\n\r\n");
  EXPECT_NE(chunked.find("\r\n\r\nPOST:hello, world"), std::string::npos) << chunked;

  // The body is sent at once instead of waiting for the go-ahead, and the server must still write
  // the 100 before the final answer.
  std::string expect = Raw("PUT /echo HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc");
  EXPECT_EQ(expect.rfind("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK", 0), 0u) << expect;
  EXPECT_NE(expect.find("PUT:abc"), std::string::npos);

  // Two requests on one connection, the second asking to close it.
  std::string both = Raw("GET /echo HTTP/1.1\r\n\r\nDELETE /echo HTTP/1.1\r\nConnection: close\r\n\r\n");
  EXPECT_NE(both.find("GET:"), std::string::npos);
  EXPECT_NE(both.find("DELETE:"), std::string::npos);
  EXPECT_NE(both.find("Connection: keep-alive"), std::string::npos);
  // An HTTP/1.0 client gets one answer and a closed connection.
  std::string old = Raw("GET /echo HTTP/1.0\r\n\r\nGET /echo HTTP/1.0\r\n\r\n");
  EXPECT_NE(old.find("Connection: close"), std::string::npos);
  // Searches again just behind the first match; a second "GET:" would mean the second request was
  // answered too.
  EXPECT_EQ(old.find("GET:", old.find("GET:") + 1), std::string::npos) << old;
  // One POST, one PUT, the GET and DELETE pair, and the first HTTP/1.0 request make 5; the second
  // HTTP/1.0 request must not be counted.
  EXPECT_EQ(server_.RequestCount("/echo"), 5);
}

TEST_F(HttpServerTest, StopInterruptsDelaysAndOpenConnections) {
  // One connection is held in a delayed answer and the other in waiting for a request, the two
  // places where Stop could get stuck.
  std::thread waiter([this] { Raw("GET /wait HTTP/1.1\r\n\r\n"); });
  std::thread idle([this] { Raw(""); });  // connects and sends nothing
  auto deadline = std::chrono::steady_clock::now() + 5s;
  // The request is counted on arrival and not after its delay, so this loop ends long before the
  // 30 s are over.
  while (server_.RequestCount("/wait") == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_EQ(server_.RequestCount("/wait"), 1);
  auto start = std::chrono::steady_clock::now();
  server_.Stop();
  // 2 s is below the 5 s after which the raw clients give up by themselves, so a pass shows that
  // Stop ended the connections.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_FALSE(server_.running());
  waiter.join();
  idle.join();
  server_.Stop();  // twice is harmless
  // The port is free again for a fresh server.
  httpd::Server again;
  // port() still gives the old number after Stop. Binding it must work although its connections
  // were closed only a moment ago.
  EXPECT_TRUE(again.Start(server_.port()));
}

TEST_F(HttpServerTest, PortInUseIsReportedNotFatal) {
  httpd::Server second;
  // Start reports the taken port by returning false and leaves the second server not running.
  EXPECT_FALSE(second.Start(server_.port()));
  EXPECT_FALSE(second.running());
}

}  // namespace
}  // namespace sky
