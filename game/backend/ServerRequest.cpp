/*
 * Carries one score-server request from address to answer. PostJson, GetData and GetAuthentication
 * form the address and stop at Finish when the controller is not connected; otherwise BuildRequest
 * makes the platform request, Deliver adds the session token and time limit, and Exchange sends it
 * and waits as a coroutine on this component. The outcome then goes to
 * ServerController::HttpRequestCallback, which destroys the component, so each instance serves a
 * single operation.
 */
#include "game/backend/ServerRequest.h"

#include <algorithm>

#include <fmt/format.h>

#include "game/backend/ServerController.h"
#include "game/core/GameController.h"
#include "platform/http/HttpClient.h"

namespace skyvane::API::Server {

namespace {

const char* MethodText(SharedLibrary::Request::RequestType type) {
  switch (type) {
    case SharedLibrary::Request::RequestType::GET: return "GET";
    case SharedLibrary::Request::RequestType::POST: return "POST";
    case SharedLibrary::Request::RequestType::PUT: return "PUT";
  }
  // Reached only by a value outside the enum, such as a cast 3.
  return "GET";
}

// A missing controller counts as not connected, so nothing is sent without one.
bool Connected() {
  ServerController* controller = ServerController::Current();
  return controller && controller->connectTransport;
}

// What a refusal says, for the one line that reports it: the server's "reason" when it gave one.
std::string FailureText(const sky::HttpRequest& request) {
  // Starts from the request's own error, or the name of its result when that is empty. An error
  // "refused" with the body {"reason":"full"} gives "refused: full"; a body that is not a JSON
  // object, or whose reason is not a string, adds nothing.
  std::string text = request.error().empty() ? sky::HttpResultName(request.result()) : request.error();
  sky::Json answer;
  std::string ignored;
  if (sky::JsonMapper::Parse(request.text(), answer, ignored) && answer.is_object()) {
    auto reason = answer.find("reason");
    if (reason != answer.end() && reason->is_string()) text += ": " + reason->get<std::string>();
  }
  return text;
}

}  // namespace

// Has to run before an operation forms its address. The paths start without a slash, so
// GAME_SERVER_URL must end in one; without constants baseurl stays empty.
void HttpRequest::Awake() {
  GameController* hub = GameController::Current();
  std::shared_ptr<GameConstants> constants = hub ? hub->_GameConstants : nullptr;
  if (!constants) constants = GameConstants::Load();
  if (constants) baseurl = constants->GAME_SERVER_URL;
}

void HttpRequest::OnDestroy() {
  // Stops an exchange still under way, since the component that would pass its answer on is going.
  if (webRequest && !webRequest->isDone()) webRequest->Abort();
  webRequest.reset();
  _form = sky::HttpForm();
}

std::shared_ptr<sky::HttpRequest> HttpRequest::BuildRequest(const std::string& path,
                                                            SharedLibrary::Request::RequestType type,
                                                            const std::optional<std::string>& body) {
  auto request = sky::HttpRequest::Create(path, MethodText(type));
  if (body) request->SetBody(*body);
  request->SetRequestHeader("Content-Type", "application/json");
  return request;
}

sky::Routine HttpRequest::Exchange(std::shared_ptr<sky::HttpRequest> request, Callback callback) {
  webRequest = request;
  sky::HttpClient::Shared().Send(request, nullptr);
  sky::HttpRequest* pending = request.get();
  // The raw pointer stays valid through the wait because the coroutine keeps its own shared
  // pointer to the request.
  co_await sky::WaitUntil([pending] { return pending->isDone(); });
  if (callback) callback(*request);
  // Lets go of the member only if it still holds this request, so an exchange started meanwhile on
  // the same component keeps its own.
  if (webRequest == request) webRequest.reset();
}

// Takes the full address: baseurl is not added and the connection setting is not consulted. It
// sends when the returned routine is run.
sky::Routine HttpRequest::GetRequest(std::string url, std::string token, Callback callback) {
  auto request = sky::HttpRequest::Create(url, "GET");
  request->SetRequestHeader("Token", token);
  return Exchange(std::move(request), std::move(callback));
}

void HttpRequest::PostJson(const std::string& uri, std::string body, ServerResponseDelegate serverCallback) {
  const std::string url = baseurl + uri;
  sky::Log::Info(url);
  // The handler is dropped here without being called, so callers must not wait for an answer while
  // unconnected.
  if (!Connected()) return Finish();
  Deliver(BuildRequest(url, SharedLibrary::Request::RequestType::POST, std::move(body)), std::move(serverCallback));
}

void HttpRequest::GetData(const std::string& uri, ServerResponseDelegate serverCallback) {
  const std::string url = baseurl + uri;
  sky::Log::Info(" url " + url);
  if (!Connected()) return Finish();
  Deliver(BuildRequest(url, SharedLibrary::Request::RequestType::GET, std::nullopt), std::move(serverCallback));
}

void HttpRequest::GetAuthentication(const std::string& uri, const std::string& token,
                                    ServerResponseDelegate serverCallback) {
  const std::string url = baseurl + uri;
  if (!Connected()) return Finish();
  auto request = BuildRequest(url, SharedLibrary::Request::RequestType::GET, std::nullopt);
  // Set before Deliver, which sees the header and leaves it alone instead of adding the session
  // token.
  request->SetRequestHeader("Token", token);
  Deliver(std::move(request), std::move(serverCallback));
}

void HttpRequest::Deliver(std::shared_ptr<sky::HttpRequest> request, ServerResponseDelegate serverCallback) {
  if (ServerController* controller = ServerController::Current(); controller && !controller->sessionToken.empty()) {
    const auto& headers = request->requestHeaders();
    // Compares the name exactly, so a header spelled "token" would not count.
    const bool hasToken = std::any_of(headers.begin(), headers.end(), [](const auto& h) { return h.first == "Token"; });
    if (!hasToken) request->SetRequestHeader("Token", controller->sessionToken.value);
  }
  // Must come before Exchange, which sends the request as it then stands.
  request->SetTimeoutSeconds(20.0);
  StartCoroutine(Exchange(std::move(request), [this, serverCallback = std::move(serverCallback)](sky::HttpRequest& r) {
    const bool success = r.result() == sky::HttpResult::Success;
    std::optional<std::string> data;
    std::optional<std::string> ex;
    // Code 0 is taken as no answer at all, leaving data empty. A reply with code 500 still passes
    // its text on, together with the failure text.
    if (r.responseCode() != 0) data = r.text();
    if (!success) {
      ex = FailureText(r);
      sky::Log::Warning(fmt::format("Score server: {} {} failed: {}", r.method(), r.url(), *ex));
    }
    ServerController::Instance()->HttpRequestCallback(success, data, serverCallback, ex, this);
  }));
}

void HttpRequest::Finish() { sky::Destroy(this); }

}  // namespace skyvane::API::Server
