// The local gaming-platform server: the gaming platform's API (init, game info, player game info, event log,
// rankings from the logged events, avatar get and set), the score server's paths, and the game's content
// served from folders — on one loopback port. Users start it with `skyvane-platform`; tests start that
// program as a child process on a free port.
//
// Addresses (the game's "Gaming API Config" asset and GAME_SERVER_URL point here):
//   POST /api/game/init            GET /api/game/info          GET /api/game/player
//   POST /api/game/event           GET /api/game/ranking/<id>  GET /api/avatar/get   POST /api/avatar/set
//   /score/<score-server path>     /content/... (each configured folder under its prefix)
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "services/httpd/HttpServer.h"
#include "services/platform/PlatformConfig.h"
#include "services/platform/PlatformStore.h"
#include "services/platform/TokenVerifier.h"

namespace sky::platformserver {

inline constexpr const char* kApiPrefix = "/api";
inline constexpr const char* kScorePrefix = "/score/";

// Refused requests are logged one line each, up to a few a second; past that they are counted and the count
// is logged once the burst is over, so a hostile client cannot flood the log.
class RefusalLog {
 public:
  void Refused(const httpd::Request& request, int status, const std::string& why);

 private:
  std::mutex mutex_;
  std::chrono::steady_clock::time_point windowStart_{};
  int inWindow_ = 0;
  int suppressed_ = 0;
};

// What the route handlers share.
struct ServerContext {
  PlatformConfig config;
  PlatformStore store;
  std::unique_ptr<TokenVerifier> verifier;
  RefusalLog refusals;
};

void AddGamingApiRoutes(httpd::Server& server, ServerContext& context);
void AddScoreServerRoutes(httpd::Server& server, ServerContext& context);
// GET /privacy: the game's privacy policy, the page its consent screen and settings link to.
void AddPrivacyPage(httpd::Server& server);

class PlatformServer {
 public:
  explicit PlatformServer(PlatformConfig config);
  ~PlatformServer();

  // Opens the store, sets up the token check and the routes, without listening (tests and fuzzing dispatch
  // requests to http() directly). False with `error`.
  bool Prepare(std::string& error);
  // Prepare, then listen on 127.0.0.1. False with `error`.
  bool Start(std::string& error);
  httpd::Server& http() { return *http_; }
  void Stop();
  uint16_t port() const { return http_ ? http_->port() : 0; }
  std::string BaseUrl() const { return http_ ? http_->BaseUrl() : std::string(); }
  ServerContext& context() { return *context_; }

 private:
  std::unique_ptr<ServerContext> context_;
  std::unique_ptr<httpd::Server> http_;
};

}  // namespace sky::platformserver
