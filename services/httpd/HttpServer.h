// A small HTTP/1.1 server on 127.0.0.1 for tests and our local services: routes by method and path, safe
// static folders, per-response delays and pacing (to provoke time-outs and visible progress), and a request
// log so tests can count what was asked. Requests are parsed by Boost.Beast and served by a few Asio threads;
// a delayed or paced answer waits on a timer, so it holds no thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sky::httpd {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Case-insensitive header lookup; returns nullptr when absent.
const std::string* FindHeader(const HeaderList& headers, std::string_view name);

struct Request {
  std::string method;
  std::string target;  // as sent: path plus "?query"
  std::string path;    // raw (not percent-decoded)
  std::string query;   // without the '?'
  HeaderList headers;  // in the order they were sent
  std::string body;
  bool http10 = false;  // an HTTP/1.0 client: the connection closes unless it asks to keep it

  // Empty when the header is absent.
  std::string Header(std::string_view name) const;
};

struct Response {
  int status = 200;
  HeaderList headers;
  std::string body;
  // Wait this long before sending anything (interrupted by Stop).
  std::chrono::milliseconds delay{0};
  // When set, the body goes out in pieces of paceBytes with pacePause between them, so a client sees it
  // arrive over several frames.
  size_t paceBytes = 0;
  std::chrono::milliseconds pacePause{0};

  static Response Text(int status, std::string body, std::string contentType = "text/plain; charset=utf-8");
  static Response Json(int status, std::string body);
};

using Handler = std::function<Response(const Request&)>;

struct RequestRecord {
  std::string method;
  std::string path;
  int status = 0;
};

struct ServerOptions {
  size_t maxHeaderBytes = 64 * 1024;
  size_t maxBodyBytes = 64 * 1024 * 1024;
  int maxConnections = 256;
  // An idle keep-alive connection is closed after this long.
  std::chrono::milliseconds idleTimeout{5000};
  // A request that has begun must arrive whole within this long.
  std::chrono::milliseconds requestTimeout{10000};
  // The request log keeps this many of the latest requests (a long-running service must not grow).
  size_t maxLogRecords = 100000;
  // Threads that run the connections and the handlers.
  int threads = 4;
};

const char* ReasonPhrase(int status);

// Parses one whole request held in memory by the rules a connection applies (for fuzzing and tools): 0 with
// `out` filled, the status a connection would refuse it with, or -1 when the bytes end before the request.
int ParseRequestBytes(std::string_view bytes, const ServerOptions& options, Request& out);

class Server {
 public:
  explicit Server(ServerOptions options = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Routes are matched in the order added. A path ending in "/*" matches that prefix; method "*" matches any
  // method. Handlers run on the server's threads, so they must be thread-safe, and quick: a handler that
  // wants to answer late says so with Response::delay. One that throws answers 500. Add routes before Start.
  void Route(std::string method, std::string path, Handler handler);
  // Serves files below `folder` for GET and HEAD under the URL prefix (which must end in '/').
  void ServeStatic(std::string urlPrefix, std::filesystem::path folder);
  // Applied to every response on top of its own delay; may be changed while running.
  void SetExtraDelay(std::chrono::milliseconds delay) { extraDelayMs_ = delay.count(); }

  // Binds 127.0.0.1 on `port` (0 picks a free one) and starts serving. False (with a log line) on failure.
  bool Start(uint16_t port = 0);
  // Closes the listener and every connection and joins all threads. Safe to call twice.
  void Stop();

  bool running() const { return running_; }
  uint16_t port() const { return port_; }
  std::string BaseUrl() const;  // "http://127.0.0.1:<port>"

  std::vector<RequestRecord> RequestLog() const;
  int RequestCount() const;
  int RequestCount(std::string_view path) const;
  void ClearLog();

  // ---- used by the connections ----
  Response Dispatch(const Request& request) const;
  void Record(const Request& request, int status);
  std::chrono::milliseconds extraDelay() const { return std::chrono::milliseconds(extraDelayMs_.load()); }
  const ServerOptions& options() const { return options_; }
  // The network side (HttpConnection.cpp).
  struct Impl;

 private:
  struct RouteEntry {
    std::string method;
    std::string path;
    bool prefix = false;
    Handler handler;
  };

  ServerOptions options_;
  std::vector<RouteEntry> routes_;
  std::unique_ptr<Impl> impl_;
  uint16_t port_ = 0;
  std::atomic<bool> running_{false};
  std::atomic<int64_t> extraDelayMs_{0};

  mutable std::mutex logMutex_;
  std::deque<RequestRecord> log_;
};

}  // namespace sky::httpd
