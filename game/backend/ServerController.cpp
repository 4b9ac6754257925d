/*
 * Turns each score-server operation into a path plus a record and hands both to a new HttpRequest
 * component, along with a copy of the current ResponseCallback. Two settings are shared with those
 * components: connectTransport decides whether they send at all, and sessionToken is added to
 * later requests that carry no token of their own. Answers of sent requests come back through
 * HttpRequestCallback, which removes the component, reads the text as JSON and calls the handler.
 * ResponseCallback therefore has to be set before the operation is called.
 */
#include "game/backend/ServerController.h"

#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "game/core/GameController.h"

namespace skyvane::API::Server {

namespace {
// Prefers the constants the running GameController holds and loads them only when there is no
// controller or it has none. With neither, the id is empty and the login record still goes out
// with an empty "game_id".
std::string GameId() {
  GameController* hub = GameController::Current();
  std::shared_ptr<GameConstants> constants = hub ? hub->_GameConstants : nullptr;
  if (!constants) constants = GameConstants::Load();
  return constants ? constants->GAME_ID : std::string();
}
}  // namespace

// When the variable is set it overrides the field both ways: "1" connects, while any other text,
// even "true", disconnects. When it is unset the field keeps its value.
void ServerController::Awake() {
  if (const char* setting = std::getenv(kConnectSetting)) connectTransport = std::strcmp(setting, "1") == 0;
}

// The component sits on this controller's own object, and several can be there at once, one for
// each request under way.
HttpRequest* ServerController::NewRequest() { return gameObject()->AddComponent<HttpRequest>(); }

void ServerController::Login(const std::string& username, const std::string& pass) {
  // The server's own order of the members.
  const sky::Json record = {{"password", pass}, {"username", username}, {"game_id", GameId()}};
  NewRequest()->PostData("login", record, TakeHandler());
}

void ServerController::LoginRequestWithToken(const std::string& accessToken) {
  // Kept for the requests that follow; this one passes its token explicitly.
  sessionToken.value = accessToken;
  NewRequest()->GetAuthentication("signin/authtoken", accessToken, TakeHandler());
}

void ServerController::GetUserDetails(const std::string& userId) {
  NewRequest()->PostData("playerdata/getplayerdata", SharedLibrary::Request::PlayerDataRequest{userId}, TakeHandler());
}

void ServerController::GetUserleaderBoard(const std::string& userId) {
  NewRequest()->PostData("playerdata/getuserleaderboard", sky::Json{{"username", userId}}, TakeHandler());
}

void ServerController::UpdateUserScore(const std::string& userId, int32_t score) {
  NewRequest()->PostData("playerdata/updateuserscore", SharedLibrary::Request::ScoreUpdate{userId, score},
                         TakeHandler());
}

void ServerController::UpdateUserCoins(const std::string& userId, int32_t coins) {
  // Same record as AddUserCoins, with the amount under "score"; the path is the only difference
  // between the two calls.
  NewRequest()->PostData("playerdata/updatecoins", SharedLibrary::Request::ScoreUpdate{userId, coins}, TakeHandler());
}

void ServerController::AddUserCoins(const std::string& userId, int32_t coins) {
  NewRequest()->PostData("playerdata/addcoins", SharedLibrary::Request::ScoreUpdate{userId, coins}, TakeHandler());
}

void ServerController::GetTopLeaderBoard() { NewRequest()->GetData("playerdata/gettopten", TakeHandler()); }

void ServerController::GetMultiplayerTopLeaderBoard() {
  NewRequest()->GetData("playerdata/gettoptenmultiplayerleaderboard", TakeHandler());
}

void ServerController::UpdateMultiplayerLBData(const std::string& userId, bool val) {
  NewRequest()->PostData("playerdata/updatemultiplayerdata", SharedLibrary::Request::MPLeaderboardDataUpdate{userId, val},
                         TakeHandler());
}

void ServerController::GetinventoryWithToken(const std::string& accessToken) {
  SharedLibrary::Request::UserInventoryRequest request;
  request.limit = 20;
  request.page = 1;
  request.sorting = "transferred_at";
  request.sort_type = "DESC";
  request.brand_code = "NIMBREL";
  request.nft_status = "available";
  request.type = "all";
  InventoryRequest("", accessToken, request);
}

void ServerController::GetNFTValues() { NewRequest()->GetData("playerdata/defaultnimbrelvalues", TakeHandler()); }

void ServerController::HttpRequestCallback(bool success, const std::optional<std::string>& responseData,
                                           const ServerResponseDelegate& callback, const std::optional<std::string>& ex,
                                           HttpRequest* requestObj) {
  // Done before anything else so that the early return below also leaves no component behind. A
  // null requestObj is accepted.
  if (requestObj) sky::Destroy(requestObj);
  std::optional<sky::Json> document;
  // The text of a failed request is not parsed, so its handler gets a null document and the
  // failure text.
  if (responseData && success) {
    sky::Json parsed;
    std::string error;
    if (!sky::JsonMapper::Parse(*responseData, parsed, error)) {
      // An answer that cannot be read is a failure for its handler, never a half-read document.
      sky::Log::Warning("Server ex: " + error + "_True");
      if (callback) callback(false, nullptr, &error);
      return;
    }
    document = std::move(parsed);
  }
  if (!responseData) sky::Log::Info("Server ex: " + ex.value_or("") + "_" + (success ? "True" : "False"));
  // Both pointers refer to objects that live only as long as this call, so a handler must copy
  // whatever it wants to keep.
  if (callback) callback(success, document ? &*document : nullptr, ex ? &*ex : nullptr);
}

}  // namespace skyvane::API::Server
