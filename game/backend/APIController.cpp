/*
 * Talks to the score server about the player record, inventory and leaderboards, and runs the
 * start-up download. Each request puts a handler into ServerController's ResponseCallback and then
 * sends; the handler checks the answer before using it. A sign-in leads on by itself:
 * LoginResponse fills PlayerServerModel, raises the login event and asks for the inventory, whose
 * answer starts the bundle downloads, asks for the default values and picks the selected avatar.
 * Separately, DownloadDependencies fetches the first environment, waits for the avatar rows,
 * raises the login event and then brings in the other environments.
 */
#include "game/backend/APIController.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include <fmt/format.h>

#include "game/backend/IPlatformIdentity.h"
#include "game/backend/LeaderBoardManager.h"
#include "game/backend/ServerController.h"
#include "game/core/EventManager.h"
#include "game/core/GamePreferences.h"
#include "game/core/GameController.h"
#include "game/core/GameServices.h"
#include "game/core/LoadingUIController.h"
#include "game/core/PersistentService.h"
#include "platform/content/BundleRequest.h"
#include "platform/content/ContentCatalog.h"
#include "platform/http/HttpClient.h"
#include "platform/json/JsonMapper.h"
#include "platform/http/FileUrl.h"

namespace skyvane {

namespace {
using API::Server::ServerController;

// A member of an answer read "from its text" as a 32-bit whole number: a JSON number or a decimal text.
bool IntFromText(const sky::Json& value, int32_t& out) {
  // The whole text must be a number that fits: "42" gives 42, while "42x", "4.2", an empty text
  // and 3000000000 (above 2147483647) are refused. out is written only on success, so a refused
  // value leaves the caller's number as it was.
  std::string text;
  if (value.is_number_integer() || value.is_number_unsigned()) text = value.dump();
  else if (value.is_string()) text = value.get<std::string>();
  else return false;
  int32_t parsed = 0;
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, parsed);
  if (ec != std::errc() || at != end || text.empty()) return false;
  out = parsed;
  return true;
}

const sky::Json* Member(const sky::Json* json, const char* key) {
  // Accepts a null or non-object parent, so lookups can be chained: LoginResponse looks for
  // "player" inside "value" and gets null when either is missing.
  if (!json || !json->is_object()) return nullptr;
  auto it = json->find(key);
  return it == json->end() ? nullptr : &*it;
}

// Reads a record out of an answer; a record that does not read is logged and nothing of it is taken.
template <class T>
bool ReadRecord(const sky::Json* value, T& out, const char* what) {
  std::string error;
  if (value && sky::JsonMapper::FromValue(*value, out, error)) return true;
  sky::Log::Warning(fmt::format("The server's {} could not be read: {}", what, value ? error : "it is missing"));
  return false;
}
}  // namespace

void APIController::Awake() { ApplyPersistentServiceRule(this, isCreated, GameController::Instance()->_ApiController); }

void APIController::Start() {
  if (GameController* hub = GameController::Current(); hub && hub->_GameConstants)
    accessToken = hub->_GameConstants->GAME_ACCESS_TOKEN;
  // With an identity holder the download follows the login or guest play (and its start-up calls); without
  // one every start is a guest's, which starts the download at once.
  if (!IPlatformIdentity::Current()) DependencyDownloadCaller();
  // The top lists are public: with a connected score server a guest's leaderboards show them too, not only
  // the lists a signed-in player's answers bring.
  if (ServerController::Instance()->connectTransport) {
    GetTopLeaderBoardData(Bind(&APIController::LeaderBoardResponse));
    GetMultiplayerTopLeaderBoardData(Bind(&APIController::MultiplayerLeaderBoardResponse));
  }
}

void APIController::OnEnable() { EventManager::OnLogin.Add(this, &APIController::SignInToScoreServer); }

void APIController::OnDisable() { EventManager::OnLogin.Remove(this, &APIController::SignInToScoreServer); }

void APIController::SignInToScoreServer() {
  // Login events come more than once (the end of the start-up download raises one too). One that
  // finds no transport or no logged-in identity returns with the flag still down, so a later one
  // can sign in.
  if (scoreSignInAsked_ || !ServerController::Instance()->connectTransport) return;
  IPlatformIdentity* identity = IPlatformIdentity::Current();
  if (!identity || !identity->isLoggedIn()) return;
  // Once: the sign-in's own answer raises the login event again.
  scoreSignInAsked_ = true;
  sky::Ref<APIController> self(this);
  identity->GetToken([self](bool success, const std::string& token) {
    if (APIController* api = self.Get(); api && success && !token.empty()) api->LoginRequest(token);
  });
}

void APIController::Fields(sky::FieldVisitor& v) {
  v("Environments", Environments);
  v("progressText", progressText);
  v("progressSlider", progressSlider);
  v("slider", slider);
  v("PlayerServerModel", PlayerServerModel);
  v("accessToken", accessToken);
  v("catalogueUrl", catalogueUrl);
  v("firstTestBundleUrl", firstTestBundleUrl);
  v("secondTestBundleUrl", secondTestBundleUrl);
}

void APIController::DependencyDownloadCaller() { StartCoroutine(DownloadDependencies()); }

void APIController::ShowServerError(const std::string& error, bool isSuccess) { sky::Log::Info(error); }

// ---- requests ---------------------------------------------------------------------------------------------

APIController::Handler APIController::Bind(void (APIController::*handler)(bool, const sky::Json*, const std::string*)) {
  // The handler holds a Ref instead of this: an answer arriving after the controller has been
  // destroyed finds no object and is dropped.
  sky::Ref<APIController> self(this);
  return [self, handler](bool status, const sky::Json* json, const std::string* ex) {
    if (APIController* api = self.Get()) (api->*handler)(status, json, ex);
  };
}

void APIController::LoginRequest(const std::string& token) {
  ServerController* server = ServerController::Instance();
  // The handler is set right before its request, here and in the methods below: they share the one
  // ResponseCallback, and LoginResponse starts several requests in a row, each putting its own
  // handler there.
  server->ResponseCallback = Bind(&APIController::LoginResponse);
  server->LoginRequestWithToken(token);
}

void APIController::GetInventory() {
  ServerController* server = ServerController::Instance();
  server->ResponseCallback = Bind(&APIController::InventoryResponse);
  server->GetinventoryWithToken(std::to_string(PlayerServerModel.id));
}

void APIController::GetUserData(const std::string& userId, Handler handler) {
  ServerController* server = ServerController::Instance();
  server->ResponseCallback = std::move(handler);
  server->GetUserDetails(userId);
}

void APIController::GetTopLeaderBoardData(Handler handler) {
  ServerController* server = ServerController::Instance();
  server->ResponseCallback = std::move(handler);
  server->GetTopLeaderBoard();
}

void APIController::GetMultiplayerTopLeaderBoardData(Handler handler) {
  ServerController* server = ServerController::Instance();
  server->ResponseCallback = std::move(handler);
  server->GetMultiplayerTopLeaderBoard();
}

void APIController::GetNFTDefaultValues(Handler handler) {
  ServerController* server = ServerController::Instance();
  server->ResponseCallback = std::move(handler);
  server->GetNFTValues();
}

void APIController::UpdateUserScore(int32_t score) {
  ServerController* server = ServerController::Instance();
  server->ResponseCallback = Bind(&APIController::UpdateUserScoreResponse);
  server->UpdateUserScore(PlayerServerModel.username, score);
}

void APIController::UpdateUserCoins(int32_t coinsCount) {
  ServerController* server = ServerController::Instance();
  server->ResponseCallback = Bind(&APIController::UpdateCoinsResponse);
  server->UpdateUserCoins(PlayerServerModel.username, coinsCount);
}

void APIController::AddUserCoins(int32_t coinsCount) {
  ServerController* server = ServerController::Instance();
  server->ResponseCallback = Bind(&APIController::UpdateCoinsResponse);
  server->AddUserCoins(PlayerServerModel.username, coinsCount);
}

void APIController::UpdateMultiplayerData(bool result) {
  ServerController* server = ServerController::Instance();
  server->ResponseCallback = Bind(&APIController::UpdateMPLeaderBoardResponse);
  server->UpdateMultiplayerLBData(PlayerServerModel.username, result);
}

// ---- answers ----------------------------------------------------------------------------------------------

bool APIController::Accepted(bool status, const sky::Json* json, const std::string* ex) {
  // With ex set the answer is dropped without a message; a false status goes to ShowServerError
  // with the server's reason, or with an empty text when the reason is missing or is not a string.
  if (ex) return false;
  if (!status) {
    const sky::Json* reason = Member(json, "reason");
    ShowServerError(reason && reason->is_string() ? reason->get<std::string>() : std::string(), status);
    return false;
  }
  return true;
}

// Stricter than Accepted: an update must also carry a "value". The update handlers rely on this
// when they dereference Member(json, "value") without a check of their own.
bool APIController::AcceptedUpdate(bool status, const sky::Json* json, const std::string* ex) {
  if (ex) return false;
  const sky::Json* value = Member(json, "value");
  if (!status || !value) return false;
  sky::Log::Info(value->is_string() ? value->get<std::string>() : value->dump());
  return true;
}

// The answer is read into locals first and stored only when player, score and id have all been
// read, so a bad answer leaves the current record and the login flag untouched.
void APIController::LoginResponse(bool status, const sky::Json* json, const std::string* ex) {
  if (!Accepted(status, json, ex)) return;
  const sky::Json* value = Member(json, "value");
  SharedLibrary::Player player;
  int32_t highScore = 0;
  int32_t id = 0;
  const sky::Json* score = Member(value, "score");
  const sky::Json* idValue = Member(value, "id");
  if (!ReadRecord(Member(value, "player"), player, "player record")) return;
  if (!score || !idValue || !IntFromText(*score, highScore) || !IntFromText(*idValue, id)) {
    sky::Log::Warning("The server's sign-in answer has no whole-number \"score\" and \"id\"; the player stays signed out");
    return;
  }
  if (GameController* hub = GameController::Current()) hub->isPlayerLoggedIn = true;
  PlayerServerModel = std::move(player);
  // Set after the move, which replaces the whole record and would overwrite both numbers.
  PlayerServerModel.highScore = highScore;
  PlayerServerModel.id = id;
  GetTopLeaderBoardData(Bind(&APIController::LeaderBoardResponse));
  GetMultiplayerTopLeaderBoardData(Bind(&APIController::MultiplayerLeaderBoardResponse));
  // The record is complete by now, so listeners of the event can read it, and GetInventory below
  // has the id it sends.
  EventManager::InvokeOnLogin();
  GetInventory();
}

void APIController::InventoryResponse(bool status, const sky::Json* json, const std::string* ex) {
  if (!Accepted(status, json, ex)) return;
  skyvane::InventoryResponse inventory;
  if (!ReadRecord(json, inventory, "inventory")) return;
  // A new answer replaces the whole list, including the two entries added below, so they are added
  // again each time.
  UserInventory = std::move(inventory);
  NFTItem first;
  first.id = 101010;
  first.name = "Brannoc test";
  first.parent_code = kDefaultAvatarCode;
  first.webgl_url = firstTestBundleUrl;
  NFTItem second;
  second.id = 101020;
  second.name = "Brannoc test 2";
  second.parent_code = "QUILLO";
  second.webgl_url = secondTestBundleUrl;
  // Appended behind the server's items: SetSelectedNFT takes the first match, so a server item
  // with the same code wins over these. The first of them carries kDefaultAvatarCode, which gives
  // the default code a match even when the server's list is empty.
  UserInventory.result.data.push_back(std::move(first));
  UserInventory.result.data.push_back(std::move(second));
  // The list has to be complete here: SetSelectedNFT searches it at once, and the bundle downloads
  // and the default values work on it later.
  DownloadDLCS();
  GetNFTDefaultValues(Bind(&APIController::NFTDefaultValuesResponse));
  SetSelectedNFT();
}

void APIController::NFTDefaultValuesResponse(bool status, const sky::Json* json, const std::string* ex) {
  if (!Accepted(status, json, ex)) return;
  NFTValuesResponse values;
  if (!ReadRecord(json, values, "default avatar values")) return;
  NftDefaultValues = std::move(values);
  InsertDefaultNFTValuesInInventory();
}

void APIController::UpdateUserScoreResponse(bool status, const sky::Json* json, const std::string* ex) {
  if (!AcceptedUpdate(status, json, ex)) return;
  int32_t highScore = 0;
  if (!IntFromText(*Member(json, "value"), highScore)) {
    sky::Log::Warning("The server's high score is not a whole number; the record keeps its own");
    return;
  }
  PlayerServerModel.highScore = highScore;
  GetTopLeaderBoardData(Bind(&APIController::LeaderBoardResponse));
}

void APIController::UpdateCoinsResponse(bool status, const sky::Json* json, const std::string* ex) {
  if (!AcceptedUpdate(status, json, ex)) return;
  int32_t coins = 0;
  if (!IntFromText(*Member(json, "value"), coins)) {
    sky::Log::Warning("The server's coin count is not a whole number; the record keeps its own");
    return;
  }
  // Both coin requests end here, and the answer's number replaces the count instead of being added
  // to it. With 50 coins held, an answer of 70 to AddUserCoins(20) leaves 70, not 120.
  PlayerServerModel.coins = coins;
}

void APIController::UpdateMPLeaderBoardResponse(bool status, const sky::Json* json, const std::string* ex) {
  if (!AcceptedUpdate(status, json, ex)) return;
  GetMultiplayerTopLeaderBoardData(Bind(&APIController::MultiplayerLeaderBoardResponse));
}

void APIController::LeaderBoardResponse(bool status, const sky::Json* json, const std::string* ex) {
  if (!Accepted(status, json, ex)) return;
  GameController* hub = GameController::Current();
  if (LeaderBoardManager* board = hub ? hub->_leaderBoardManager.Get() : nullptr) board->SetLeaderBoardDataFromServer(*json);
}

void APIController::MultiplayerLeaderBoardResponse(bool status, const sky::Json* json, const std::string* ex) {
  if (!Accepted(status, json, ex)) return;
  GameController* hub = GameController::Current();
  if (LeaderBoardManager* board = hub ? hub->_leaderBoardManager.Get() : nullptr)
    board->SetMultiplayerLeaderBoardData(*json);
}

// ---- inventory ------------------------------------------------------------------------------------------

void APIController::SetSelectedNFT() {
  std::string code = GamePreferences::GetSelectedNFT();
  // An empty preference means no choice yet. When a stored code matches no item, the loop ends
  // without touching SelectedNFT or the preference, so the earlier selection stays.
  if (code.empty()) code = kDefaultAvatarCode;
  for (const NFTItem& item : UserInventory.result.data) {
    if (item.parent_code != code) continue;
    SelectedNFT = item;
    GamePreferences::SetSelectedNFT(code);
    return;
  }
}

void APIController::InsertDefaultNFTValuesInInventory() {
  for (NFTItem& item : UserInventory.result.data) {
    // Matched by parent_code, so several items with one code get the same values; an item without
    // a match keeps the characteristics it has.
    auto found = std::find_if(NftDefaultValues.value.begin(), NftDefaultValues.value.end(),
                              [&](const Value& v) { return v.parent_code == item.parent_code; });
    if (found != NftDefaultValues.value.end()) item.characteristics = *found;
  }
}

void APIController::DownloadDLCS() { StartCoroutine(DownloadBundleItems()); }

sky::Routine APIController::DownloadBundleItems() {
  co_await sky::WaitForSeconds(1.0f);
  // By position and address: a new inventory answer may replace the list while a bundle is on its way.
  for (size_t i = 0; i < UserInventory.result.data.size(); ++i) {
    const std::string url = UserInventory.result.data[i].webgl_url;
    sky::Log::Info("path " + url);
    std::shared_ptr<sky::BundleRequest> bundle = sky::BundleRequest::Create(url);
    sky::HttpClient::Shared().Send(bundle->request(), nullptr);
    sky::HttpRequest* pending = bundle->request().get();
    co_await sky::WaitUntil([pending] { return pending->isDone(); });
    if (bundle->bundle()) {
      // If the list shrinks from five items to three while index 4 is loading, the bundle is
      // dropped and the loop ends. If index 4 now names another address, that item does not get
      // this bundle.
      if (i < UserInventory.result.data.size() && UserInventory.result.data[i].webgl_url == url)
        UserInventory.result.data[i].itemBundle = bundle->bundle();
      sky::Log::Info("succesfully dlc downloaded");
    } else {
      sky::Log::Info(bundle->request()->error());
    }
  }
}

void APIController::ShowProgress(float progress) {
  // The cast cuts off the fraction, so 0.375 shows as 37 %. The slider takes the fraction itself,
  // not the percentage.
  if (sky::Text* text = progressText.Get())
    text->set_text(fmt::format("{} %", static_cast<int>(progress * 100.0f)));
  if (sky::Slider* bar = progressSlider.Get()) bar->set_value(progress);
}

bool APIController::AvatarListPresent() const {
  // The avatar list raises the hub's download count as its rows load their models. Without one in the loaded
  // scenes nothing would ever raise it, and waiting would hold the loading screen for good.
  if (!sky::ComponentRegistry::Find(kAvatarListType)) return false;
  bool found = false;
  // The !found test does more than save time: the scan goes on over the remaining objects, and
  // without the test a later object would set found back to false.
  sky::ForEachSceneObject(true, [&](sky::GameObject* go) {
    for (size_t i = 0; i < go->componentCount() && !found; ++i) found = go->componentAt(i)->TypeName() == kAvatarListType;
  });
  return found;
}

sky::Routine APIController::EnsureCatalogue() {
  sky::ContentCatalog& catalog = sky::ContentCatalog::Shared();
  if (catalog.hasCatalog()) co_return;
  // A load that has ended without giving a catalogue is started again; one still running is
  // shared.
  if (!catalogueLoad_ || catalogueLoad_->IsDone()) {
    // The address is chosen in this order: catalogueUrl, then the environment variable when it is
    // set and not empty, then the installed file.
    std::string url = catalogueUrl;
    // A deployment's content host (the browser build's page sets it to the catalogue beside the page).
    if (const char* host = std::getenv("SKYVANE_CONTENT_CATALOGUE"); url.empty() && host && *host) url = host;
    if (url.empty()) {
      const std::string installed = sky::Content::Find(kInstalledCatalogue);
      if (installed.empty()) {
        sky::Log::Warning(fmt::format(
            "APIController: no content catalogue is installed ({}); environments load from the installed scenes",
            kInstalledCatalogue));
        co_return;
      }
      url = sky::FileUrl(installed);
    }
    catalogueLoad_ = catalog.LoadCatalog(url);
  }
  // Held here, so a second download started meanwhile waits on the same read.
  sky::ContentOperationPtr load = catalogueLoad_;
  sky::ContentOperation* pending = load.get();
  // Waits for the end of the load, not for its success; the caller asks hasCatalog() afterwards.
  co_await sky::WaitUntil([pending] { return pending->IsDone(); });
}

// Runs in two parts: the first environment with the progress shown, up to the login event that
// ends start-up, then the rest in the background. How a download ended is logged but not tested,
// so a failed one does not stop the steps after it.
sky::Routine APIController::DownloadDependencies() {
  sky::ContentCatalog& catalog = sky::ContentCatalog::Shared();
  if (!Environments.empty()) co_await EnsureCatalogue();
  // Nothing to fetch (no list, or no catalogue to fetch it by, which has been reported): the game plays the
  // installed environments, and start-up goes on as after a finished download.
  const bool downloading = !Environments.empty() && catalog.hasCatalog();
  if (Environments.empty()) sky::Log::Info("APIController: no environments to download at start-up");

  sky::ContentOperationPtr handle;
  if (downloading) {
    if (sky::Slider* bar = progressSlider.Get()) bar->set_value(kFirstSliderValue);
    handle = catalog.DownloadDependencies(Environments[0]);
    if (sky::GameObject* bar = slider.Get()) bar->SetActive(true);
    sky::ContentOperation* first = handle.get();
    while (!first->IsDone()) {
      const float progress = std::clamp(first->PercentComplete(), 0.0f, 1.0f);
      ShowProgress(progress);
      sky::Log::Info(fmt::format("APIController: start-up download of {}: {:.3f}", first->key(), progress));
      co_await sky::NextFrame();
    }
  }

  // The avatar rows load their models on their own; waiting here holds back the login event and
  // the loading screen's change until the hub counts them as done.
  if (AvatarListPresent()) {
    GameController* hub = GameController::Instance();
    co_await sky::WaitUntil([hub] { return hub->NFTDownloaded(); });
  }

  sky::Log::Info("APIController: start-up download finished");
  ShowProgress(1.0f);
  // Raised before the event, so a login listener that asks for it already finds it set.
  startupContentReady_ = true;
  // Raised for guests too: here it marks the end of start-up, not a sign-in. SignInToScoreServer
  // listens as well, and returns unless an identity is logged in.
  EventManager::InvokeOnLogin();
  if (handle)
    sky::Log::Info(fmt::format("APIController: start-up download of {}: {}", handle->key(),
                               sky::AsyncOperationStatusName(handle->Status())));
  if (LoadingUIController* loading = sky::FindObjectOfType<LoadingUIController>()) loading->ChangeAnimation();

  co_await sky::WaitForSeconds(kSettleSeconds);
  // With nothing downloaded handle is null, so the Release in the loop below must not be reached.
  if (!downloading) co_return;
  // The other environments come in behind the first, one at a time, while the player is in the menu.
  for (size_t i = 1; i < Environments.size(); ++i) {
    co_await sky::WaitForSeconds(kBetweenDownloadsSeconds);
    // Each pass releases the previous download's handle, between two pauses, before it asks for
    // the next environment. With three environments the loop runs for 1 and 2: it releases the
    // handle of index 0 first, then that of index 1.
    handle->Release();
    co_await sky::WaitForSeconds(kBetweenDownloadsSeconds);
    handle = catalog.DownloadDependencies(Environments[i]);
    sky::ContentOperation* next = handle.get();
    co_await sky::WaitUntil([next] { return next->IsDone(); });
    sky::Log::Info(fmt::format("APIController: download of {}: {}", next->key(),
                               sky::AsyncOperationStatusName(next->Status())));
  }
}

}  // namespace skyvane
