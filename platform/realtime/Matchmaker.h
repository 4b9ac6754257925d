// Matchmaking with the room server over HTTP: a seat in a room (create, join by id, join or create a
// lobby), and the health check that tells whether the server is there at all. Answers come through the
// given HTTP client's pump and are checked before use.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace sky {

class HttpClient;
class HttpRequest;

// Where the room server is, split from its address ("http://host:port").
struct ServerAddress {
  std::string host;
  std::string port;
  // Parses "http://host:port" (a missing port is 80; "ws://" is taken the same way). False when it is not such
  // an address; secure ones are refused, as the client speaks plain WebSocket only.
  static bool Parse(const std::string& url, ServerAddress& out, std::string& problem);
  std::string HttpBase() const { return "http://" + host + ":" + port; }
};

struct SeatReservation {
  std::string roomId;
  std::string sessionId;
  std::string processId;
  // The process that holds the room ("host:port"); empty when it is the one asked.
  std::string publicAddress;
};

struct MatchmakeResult {
  bool ok = false;
  // The server's error code (its HTTP status) or one of RoomError's.
  int32_t code = 0;
  std::string message;
  SeatReservation seat;
};

class Matchmaker {
 public:
  using Done = std::function<void(const MatchmakeResult&)>;

  Matchmaker(HttpClient& http, ServerAddress address);

  // POST /matchmake/<method>/<target> with `options` as the JSON body.
  void Reserve(const std::string& method, const std::string& target, const nlohmann::json& options, Done done);
  void HealthCheck(std::function<void(bool ok, const std::string& problem)> done);
  // Stops whatever is in flight; its callback does not run.
  void Cancel();

  const ServerAddress& address() const { return address_; }

  // Reads a matchmaking answer (exposed for tests and fuzzing).
  static MatchmakeResult ReadAnswer(long status, bool answered, const std::string& body, const std::string& error);

 private:
  HttpClient& http_;
  ServerAddress address_;
  std::shared_ptr<HttpRequest> inFlight_;
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

}  // namespace sky
