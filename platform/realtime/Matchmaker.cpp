/*
 * Asks a room server over HTTP for a seat and turns the reply into a MatchmakeResult.
 * ServerAddress::Parse splits a URL into the host and port that a Matchmaker is built with.
 * Reserve and HealthCheck share one in-flight slot, so starting either cancels whatever was
 * running. Each callback watches generation_ through a weak pointer, and Cancel replaces it, so a
 * cancelled request never reaches its done.
 */
#include "platform/realtime/Matchmaker.h"

#include <fmt/format.h>

#include "platform/http/HttpClient.h"
#include "platform/http/HttpRequest.h"
#include "platform/realtime/RealtimeTypes.h"

namespace sky {

namespace {
constexpr double kRequestTimeoutSeconds = 10;
constexpr size_t kMaxAnswerBytes = 64 * 1024;

// Accepts 1 to 128 characters from a fixed ASCII set. Slash, question mark, percent and space are
// outside it; the colon is inside, so a host:port address passes as well.
bool IsSafeIdText(const std::string& text) {
  if (text.empty() || text.size() > 128) return false;
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.' || c == ':';
    if (!ok) return false;
  }
  return true;
}

// A missing key and a value of another type both give false and leave out as it was. Callers check
// first that j is an object.
bool ReadText(const nlohmann::json& j, const char* key, std::string& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}
}  // namespace

bool ServerAddress::Parse(const std::string& url, ServerAddress& out, std::string& problem) {
  std::string rest;
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. It is case-sensitive.
  if (url.rfind("http://", 0) == 0) rest = url.substr(7);
  else if (url.rfind("ws://", 0) == 0) rest = url.substr(5);
  else if (url.rfind("https://", 0) == 0 || url.rfind("wss://", 0) == 0) {
    problem = "secure room server addresses are not supported";
    return false;
  } else {
    problem = "the room server address must start with http://";
    return false;
  }
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  // Trailing slashes are already stripped, so one still present means a path follows the host, and
  // that is refused.
  if (rest.empty() || rest.find('/') != std::string::npos) {
    problem = "the room server address must be http://host:port";
    return false;
  }
  const size_t colon = rest.rfind(':');
  out.host = colon == std::string::npos ? rest : rest.substr(0, colon);
  out.port = colon == std::string::npos ? "80" : rest.substr(colon + 1);
  if (out.host.empty() || out.port.empty() || out.port.size() > 5 ||
      out.port.find_first_not_of("0123456789") != std::string::npos) {
    problem = "the room server address has no usable host and port";
    return false;
  }
  return true;
}

Matchmaker::Matchmaker(HttpClient& http, ServerAddress address) : http_(http), address_(std::move(address)) {}

MatchmakeResult Matchmaker::ReadAnswer(long status, bool answered, const std::string& body, const std::string& error) {
  MatchmakeResult result;
  if (!answered) {
    result.code = RoomError::kServerUnreachable;
    result.message = error.empty() ? "the room server does not answer" : error;
    return result;
  }
  // A body that is not JSON yields a discarded value instead of an exception. is_object() is false
  // for it, so both branches below handle it without a special case.
  const nlohmann::json j = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (status != 200) {
    // The status stands in until the body offers an integer code: 503 with
    // {"error":"full","code":7} ends as code 7 and message "full".
    result.code = static_cast<int32_t>(status);
    result.message = fmt::format("the room server refused ({})", status);
    if (j.is_object()) {
      std::string text;
      if (ReadText(j, "error", text) && !text.empty()) result.message = text.substr(0, 200);
      auto code = j.find("code");
      if (code != j.end() && code->is_number_integer()) result.code = code->get<int32_t>();
    }
    return result;
  }
  SeatReservation& seat = result.seat;
  // Each id is read before it is checked, and the first failure stops the chain. The seat may then
  // be partly filled, so read it only when ok is set.
  if (!j.is_object() || !ReadText(j, "roomId", seat.roomId) || !ReadText(j, "sessionId", seat.sessionId) ||
      !ReadText(j, "processId", seat.processId) || !IsSafeIdText(seat.roomId) || !IsSafeIdText(seat.sessionId) ||
      !IsSafeIdText(seat.processId)) {
    result.code = RoomError::kBadAnswer;
    result.message = "the room server's seat reservation is not readable";
    return result;
  }
  // This field is optional: absent, not a string or empty all pass, and only a non-empty address
  // has to satisfy the id check.
  if (ReadText(j, "publicAddress", seat.publicAddress) && !seat.publicAddress.empty() &&
      !IsSafeIdText(seat.publicAddress)) {
    result.code = RoomError::kBadAnswer;
    result.message = "the room server named an unusable address";
    return result;
  }
  result.ok = true;
  return result;
}

void Matchmaker::Reserve(const std::string& method, const std::string& target, const nlohmann::json& options,
                         Done done) {
  // Besides ending an earlier request, this creates the generation that the callback below
  // watches.
  Cancel();
  auto request = HttpRequest::Create(fmt::format("{}/matchmake/{}/{}", address_.HttpBase(), method, target), "POST");
  // Without this header the server ignores the body.
  request->SetRequestHeader("Content-Type", "application/json");
  request->SetRequestHeader("Accept", "application/json");
  request->SetBody(options.dump());
  request->SetTimeoutSeconds(kRequestTimeoutSeconds);
  request->SetMaxResponseBytes(kMaxAnswerBytes);
  inFlight_ = request;
  // Must be weak: a strong copy in the callback would keep the old generation alive, and Cancel
  // could no longer expire it.
  std::weak_ptr<int> alive = generation_;
  http_.Send(request, [this, alive, done = std::move(done)](HttpRequest& r) {
    // Has to come before any use of this, since the Matchmaker may be gone once its generation has
    // expired.
    if (alive.expired()) return;
    // Cleared before done runs, so that done can start another request; clearing it afterwards
    // would drop the new request's handle.
    inFlight_.reset();
    const bool answered = r.responseCode() != 0;
    done(ReadAnswer(r.responseCode(), answered, r.text(), r.error()));
  });
}

void Matchmaker::HealthCheck(std::function<void(bool ok, const std::string& problem)> done) {
  Cancel();
  auto request = HttpRequest::Create(address_.HttpBase() + "/__healthcheck", "GET");
  request->SetTimeoutSeconds(kRequestTimeoutSeconds);
  request->SetMaxResponseBytes(kMaxAnswerBytes);
  inFlight_ = request;
  std::weak_ptr<int> alive = generation_;
  http_.Send(request, [this, alive, done = std::move(done)](HttpRequest& r) {
    if (alive.expired()) return;
    inFlight_.reset();
    // Only the status decides; the body is not looked at. Code 0 means no reply came, so the
    // transport's error is passed on.
    if (r.responseCode() == 200) return done(true, "");
    done(false, r.responseCode() == 0 ? (r.error().empty() ? "no answer" : r.error())
                                      : fmt::format("the room server answered {}", r.responseCode()));
  });
}

void Matchmaker::Cancel() {
  // Callbacks made before this hold the old generation and return at once.
  generation_ = std::make_shared<int>(0);
  // The generation is replaced before the abort, so a callback run from inside Abort already finds
  // its own expired and done stays uncalled.
  if (inFlight_) {
    inFlight_->Abort();
    inFlight_.reset();
  }
}

}  // namespace sky
