// The score-server client's per-request component (API.Server.HttpRequest). As the game ships, its transport
// is not connected: each request forms the address (the constants' GAME_SERVER_URL plus the path, joined as
// they stand), writes it to the log and sends nothing. With the score server connected (the server
// controller's setting), the record goes out as a JSON body, the player's token rides along in "Token", and
// the answer comes back through ServerController::HttpRequestCallback.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/backend/ScoreRecords.h"
#include "platform/core/Core.h"
#include "platform/http/HttpForm.h"
#include "platform/http/HttpRequest.h"
#include "platform/json/JsonMapper.h"

namespace skyvane::API::Server {

// The handler of one score-server answer: success, the answer as a JSON document (none on failure), and the
// failure's text (none on success).
using ServerResponseDelegate =
    std::function<void(bool status, const sky::Json* jsonData, const std::string* ex)>;

class HttpRequest : public sky::Behaviour {
 public:
  using Callback = std::function<void(sky::HttpRequest& request)>;

  std::shared_ptr<sky::HttpRequest> webRequest;
  sky::HttpForm _form;
  std::string baseurl;

  // Timed routines over the platform's HTTP client (start them on this component).
  sky::Routine GetRequest(std::string url, std::string token, Callback callback);
  template <class T>
  sky::Routine CreateAndGetRequest(std::string path, SharedLibrary::Request::RequestType type, const T* data,
                                   Callback callback) {
    return Exchange(BuildRequest(path, type, data ? std::optional<std::string>(sky::JsonUtility::ToJson(*data))
                                                  : std::nullopt),
                    std::move(callback));
  }
  template <class T>
  sky::Routine CreateAndGetInventoryRequest(std::string path, SharedLibrary::Request::RequestType type, const T* data,
                                            std::string userId, Callback callback) {
    auto request = BuildRequest(path, type, data ? std::optional<std::string>(sky::JsonUtility::ToJson(*data))
                                                 : std::nullopt);
    request->SetRequestHeader("userid", userId);
    return Exchange(std::move(request), std::move(callback));
  }

  // The score server's operations: the full address is formed and logged; only a connected client sends.
  template <class T>
  void PostData(const std::string& uri, const T& data, ServerResponseDelegate serverCallback) {
    PostJson(uri, sky::JsonMapper::Serialize(data), std::move(serverCallback));
  }
  void GetData(const std::string& uri, ServerResponseDelegate serverCallback);
  void GetAuthentication(const std::string& uri, const std::string& token, ServerResponseDelegate serverCallback);
  template <class T>
  void GetInventory(const std::string& uri, const std::string& token, const T& data,
                    ServerResponseDelegate serverCallback) {}

  // Nothing will ever answer a request that was only logged: the component goes at once.
  void Finish();

  void Awake() override;
  void OnDestroy() override;

 protected:
  friend struct sky::ComponentAccess;
  HttpRequest() = default;

 private:
  void PostJson(const std::string& uri, std::string body, ServerResponseDelegate serverCallback);
  std::shared_ptr<sky::HttpRequest> BuildRequest(const std::string& path, SharedLibrary::Request::RequestType type,
                                                 const std::optional<std::string>& body);
  sky::Routine Exchange(std::shared_ptr<sky::HttpRequest> request, Callback callback);
  // Sends a connected request and hands its outcome to the server controller.
  void Deliver(std::shared_ptr<sky::HttpRequest> request, ServerResponseDelegate serverCallback);
};

}  // namespace skyvane::API::Server
