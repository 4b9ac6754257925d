// A stand-in gaming platform for game tests that need to see what goes over the wire: a loopback HTTP server
// that records every request (headers in the order sent, body) and answers each with what the test asks
// (200 and a small JSON record by default). Config() points the game's platform addresses at it. A test
// that includes this links sky_httpd.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/backend/GamingAPIConfig.h"
#include "platform/core/Core.h"
#include "services/httpd/HttpServer.h"

namespace sky::test {

class RecordingPlatform {
 public:
  struct Seen {
    std::string method;
    std::string path;
    httpd::HeaderList headers;
    std::string body;

    // The names of the headers among `names`, in the order they were sent.
    std::vector<std::string> HeaderOrder(const std::vector<std::string>& names) const {
      std::vector<std::string> order;
      for (const auto& [name, value] : headers) {
        for (const std::string& wanted : names)
          if (name == wanted) order.push_back(name);
      }
      return order;
    }
    std::string Header(const std::string& name) const {
      const std::string* v = httpd::FindHeader(headers, name);
      return v ? *v : std::string();
    }
  };
  using Answer = std::function<httpd::Response(const httpd::Request&)>;

  RecordingPlatform() {
    server_.Route("*", "/*", [this](const httpd::Request& r) {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.push_back({r.method, r.path, r.headers, r.body});
      return answer_ ? answer_(r) : httpd::Response::Json(200, R"({"status":200,"message":"ok"})");
    });
    EXPECT_TRUE(server_.Start());
  }
  ~RecordingPlatform() { server_.Stop(); }

  void SetAnswer(Answer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = std::move(answer);
  }
  std::string url() const { return server_.BaseUrl(); }
  std::shared_ptr<skyvane::GamingAPIConfig> Config() const {
    auto config = std::make_shared<skyvane::GamingAPIConfig>();
    config->PointAtLocalServer(url());
    return config;
  }
  std::vector<Seen> Requests(const std::string& path = {}) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Seen> out;
    for (const Seen& s : seen_)
      if (path.empty() || s.path == path) out.push_back(s);
    return out;
  }
  size_t Count(const std::string& path) const { return Requests(path).size(); }
  httpd::Server& server() { return server_; }

 private:
  httpd::Server server_;
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
  Answer answer_;
};

// Steps `engine` a frame at a time (with a short real pause, so loopback answers arrive) until `done` holds
// or `limit` of real time has passed. True when `done` held.
template <class Done>
bool StepUntil(Engine& engine, Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    engine.Step(1.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace sky::test
