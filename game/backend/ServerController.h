// The score-server client (API.Server.ServerController): the server's paths and request records. Each
// operation builds its record and hands it, with the handler set in ResponseCallback at that moment, to a
// fresh per-request component: the handler travels with its request, so a second request made before the
// first one's answer cannot take the first one's answer.
#pragma once

#include <optional>
#include <string>

#include "game/backend/ServerRequest.h"
#include "game/core/SingletonComponent.h"

namespace skyvane::API::Server {

class ServerController : public SingletonComponent<ServerController> {
 public:
  // The handler for the next request; each request keeps the one set when it was made.
  ServerResponseDelegate ResponseCallback;
  // Off as shipped: requests are only logged. SKYVANE_SCORE_SERVER_CONNECTED=1 sends them.
  bool connectTransport = false;
  // The player's token for a connected server ("Token" header); set by the token sign-in.
  sky::SecretString sessionToken;

  void Login(const std::string& username, const std::string& pass);
  void LoginRequestWithToken(const std::string& accessToken);
  void GetUserDetails(const std::string& userId);
  void GetUserleaderBoard(const std::string& userId);
  void UpdateUserScore(const std::string& userId, int32_t score);
  void UpdateUserCoins(const std::string& userId, int32_t coins);
  void AddUserCoins(const std::string& userId, int32_t coins);
  void GetTopLeaderBoard();
  void GetMultiplayerTopLeaderBoard();
  void UpdateMultiplayerLBData(const std::string& userId, bool val);
  void GetinventoryWithToken(const std::string& accessToken);
  void GetNFTValues();
  template <class T>
  void InventoryRequest(const std::string& uri, const std::string& token, const T& data) {
    NewRequest()->Finish();
  }
  void DownloadDLC(const std::string& uri) { NewRequest()->Finish(); }

  // The end of every request: the per-request component goes, the answer text is read as a document when
  // the request succeeded, and the handler gets (success, document or none, failure text or none).
  void HttpRequestCallback(bool success, const std::optional<std::string>& responseData,
                           const ServerResponseDelegate& callback, const std::optional<std::string>& ex,
                           HttpRequest* requestObj);

  void Awake() override;
  void Fields(sky::FieldVisitor& v) override { v("connectTransport", connectTransport); }

  static constexpr const char* kConnectSetting = "SKYVANE_SCORE_SERVER_CONNECTED";

 protected:
  friend struct sky::ComponentAccess;
  ServerController() = default;

 private:
  HttpRequest* NewRequest();
  // The handler set for this request (empty when none was set).
  ServerResponseDelegate TakeHandler() { return ResponseCallback; }
};

}  // namespace skyvane::API::Server
