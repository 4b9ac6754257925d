/*
 * Holds the player's identity and hands the access token to those who ask for it. Authentication
 * data arrives through ReceivePageMessage or from the login component and lands in _root; requests
 * made through GetToken wait in gettingTokenAct until Answer serves them. guest_ decides whether a
 * request without a token waits or is refused at once. Start-up runs InitGame, ReadGameInfo and
 * StartContentDownload in turn, and a failed call on the way still leads to the download. Replies
 * to web calls reach the object through a sky::Ref and do nothing once it is gone.
 */
#include "game/identity/SSOHelper.h"

#include <fmt/format.h>

#include <chrono>
#include <random>

#include "game/backend/APIController.h"
#include "game/backend/GamingHeaders.h"
#include "game/backend/HttpClientUtility.h"
#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/identity/SSOHelperAndroid.h"
#include "platform/app/AppServices.h"
#include "platform/app/PageBridge.h"
#include "platform/login/Jwt.h"

namespace skyvane {

namespace {


// One gaming-platform call: "Content-Type" first, then the caller's headers in order; `done` hears whether it
// succeeded, the error text and the answer. Header values may hold the token: they are never logged.
// The failure text of a finished platform call: the transfer's error, or the status of an error answer.
std::string FailureText(const sky::HttpRequest& r) {
  // A transfer can complete without an error text and still fail by its status; the text is then,
  // for example, "HTTP 503".
  if (!r.error().empty()) return r.error();
  return fmt::format("HTTP {}", r.responseCode());
}

std::string Truncated(const std::string& text, size_t limit = 200) {
  return text.size() <= limit ? text : text.substr(0, limit) + "...";
}

}  // namespace

std::string MakeGuestName() {
  std::random_device rd;
  // The mask keeps 16 bits, 0 to 65535, and the padding makes them four digits: 42 gives
  // "GuestUser002a".
  return fmt::format("{}{:04x}", SSOHelper::kGuestPrefix, rd() & 0xFFFFu);
}

void SSOHelper::Awake() {
  // A second copy removes itself before it registers anything. Its OnDestroy sees that it is not
  // the instance and leaves the first one's receiver alone.
  if (SSOHelper* existing = instance_.Get(); existing && existing != this) {
    sky::DestroyImmediate(gameObject());
    return;
  }
  instance_ = this;
  sky::DontDestroyOnLoad(gameObject());
  // In a browser the page script calls the incoming operations by this object's name.
  sky::Ref<SSOHelper> self(this);
  sky::PageBridge::SetReceiver(kPageTarget, [self](const std::string& operation, const std::string& argument) {
    SSOHelper* helper = self.Get();
    return helper && helper->ReceivePageMessage(operation, argument);
  });
  // The page renews the token when it is about to expire and answers with UpdateAuthDataCallback.
  if (sky::PageBridge::Present()) SetTokenRenewer([] { sky::PageBridge::Call("RestoreTokens"); });
}

void SSOHelper::Start() {
  // Without the test switch nothing starts here: the game waits for login data or for a call to
  // ContinueAsGuest.
  if (isTesting) ContinueAsGuest();
}

void SSOHelper::OnDestroy() {
  if (instance_.Get() != this) return;
  sky::PageBridge::ClearReceiver(kPageTarget);
  instance_.Reset();
}

std::string SSOHelper::GameKey() const { return gameConfigData ? gameConfigData->gameKey.value : std::string(); }

void SSOHelper::Fields(sky::FieldVisitor& v) {
  v("isTesting", isTesting);
  v("devGamingApiUrlConfig", devGamingApiUrlConfig);
  v("gameConfigData", gameConfigData);
  v("_dummyData", _dummyData);
  v("_testUserData", _testUserData);
  v("_ssoTestData", _ssoTestData);
}

// ---- token hand-out ------------------------------------------------------------------------------------

void SSOHelper::GetToken(TokenCallback callback) {
  // A guest has no token and will not get one: waiting would keep the callers' requests for ever.
  if (guest_ && _root.token.empty()) {
    if (callback) callback(false, kNoTokenForGuest);
    return;
  }
  // Queued before the token is looked at, so the paths below only decide whether the queue is
  // served now. Answer calls the entries without a check, so an empty callback must not get in.
  if (callback) gettingTokenAct.push_back(std::move(callback));
  if (_root.token.empty()) return;
  // The queue waits for the renewed token, which arrives through DeliverToken or
  // UpdateAuthDataCallback. Each request made meanwhile asks for renewal again.
  if (renewToken_ && TokenDue()) {
    renewToken_();
    return;
  }
  Answer(true, _root.token.value, true);
}

// Reads exp from the token itself. A token that cannot be decoded or has no numeric exp counts as
// not due and is handed out as it is.
bool SSOHelper::TokenDue() const {
  sky::login::Jwt jwt;
  std::string error;
  if (!sky::login::DecodeJwt(_root.token.value, jwt, error)) return false;
  const auto exp = jwt.payload.find("exp");
  if (exp == jwt.payload.end() || !exp->is_number()) return false;
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          sky::AppServices::Current().Now().time_since_epoch())
                          .count();
  // With exp at 1000 and the 60-second margin, the token is due from 940 on; at 939 it is not.
  return exp->get<int64_t>() - kRenewMarginSeconds <= now;
}

void SSOHelper::DeliverToken(const std::string& token) {
  if (token.empty()) {
    // The login has ended (revoked or expired for good): the player goes on as a guest.
    _root = SSOAuthData{};
    // A guest name already in use is kept, so a repeated end of login does not rename the player;
    // an empty name or one without the guest prefix is replaced.
    if (Username.empty() || Username.rfind(kGuestPrefix, 0) != 0) Username = MakeGuestName();
    // Set before Answer runs the callbacks: one that asks again from inside is refused at once
    // instead of being queued.
    guest_ = true;
    sky::Log::Warning("The login has ended; playing on as a guest");
    Answer(false, kNoTokenForGuest, true);
    return;
  }
  // Only the raw token changes; the decoded claims and the authenticated flag in _root stay as
  // they were.
  _root.token.value = token;
  ServeWaitingCallbacks();
}

void SSOHelper::ServeWaitingCallbacks() {
  if (!_root.token.empty()) Answer(true, _root.token.value, true);
}

void SSOHelper::BeginLogin() { guest_ = false; }

void SSOHelper::EndLogin() {
  // A login attempt that fails while the player is signed in changes nothing.
  if (isLoggedIn()) return;
  guest_ = true;
  Answer(false, kNoTokenForGuest, true);
}

void SSOHelper::UpdateAuthDataCallback(const std::string& data) {
  if (data.empty()) {
    Answer(true, std::string(), true);
    return;
  }
  SSOAuthData fresh;
  if (!ReadAuthData(data, fresh)) {
    sky::Log::Warning("Authentication data could not be read; the waiting token requests keep waiting");
    return;
  }
  // The whole state is replaced, not just the token; guest_ and Username are left alone.
  _root = std::move(fresh);
  Answer(true, _root.token.value, true);
}

void SSOHelper::UpdateAuthDataFallback(const std::string& data) {
  sky::Log::Error(fmt::format("Unable to read data{}", Truncated(data)));
  // Here the second argument carries the page's error text, not a token. The callbacks stay
  // queued, so each can be called again when a later answer comes.
  Answer(false, data, false);
}

void SSOHelper::Answer(bool success, const std::string& token, bool clear) {
  // A callback may ask for the token again; it joins the next round, not this one.
  std::vector<TokenCallback> waiting;
  waiting.swap(gettingTokenAct);
  for (TokenCallback& cb : waiting) cb(success, token);
  // Callers that stay come before those who asked during the round: with A and B waiting and C
  // added by A, the queue becomes A, B, C. With `clear` set, only C is left.
  if (!clear) {
    waiting.insert(waiting.end(), std::make_move_iterator(gettingTokenAct.begin()),
                   std::make_move_iterator(gettingTokenAct.end()));
    gettingTokenAct = std::move(waiting);
  }
}

// ---- game start-up -------------------------------------------------------------------------------------

void SSOHelper::InitGame(const std::string& gameKey) {
  if (!devGamingApiUrlConfig) {
    sky::Log::Warning("Gaming api init call is not working: no gaming platform address is set");
    StartupCallFailed();
    return;
  }
  sky::Ref<SSOHelper> self(this);
  // Never an empty "Bearer ": a guest's call goes without the header.
  StartCoroutine(HttpClientUtility::PostCallbackWithHeaders(
      devGamingApiUrlConfig->InitializeCallURL(), GamingHeaders::Init(_root.token.value, gameKey),
      [self, gameKey](sky::HttpRequest& r) {
        SSOHelper* helper = self.Get();
        if (!helper) return;
        if (r.result() != sky::HttpResult::Success) {
          sky::Log::Warning(fmt::format("Gaming api init call is not working{}", FailureText(r)));
          helper->StartupCallFailed();
          return;
        }
        sky::Log::Info("Init Call Success");
        helper->ReadGameInfo(gameKey);
      }));
}

void SSOHelper::ReadGameInfo(const std::string& gameKey) {
  if (!devGamingApiUrlConfig) {
    StartupCallFailed();
    return;
  }
  sky::Ref<SSOHelper> self(this);
  StartCoroutine(HttpClientUtility::GetCallbackWithHeaders(
      devGamingApiUrlConfig->GameInfoApi(), GamingHeaders::GameInfo(gameKey), [self](sky::HttpRequest& r) {
        SSOHelper* helper = self.Get();
        if (!helper) return;
        GameInfo info;
        std::string error = FailureText(r);
        // The answer is parsed only if the transfer succeeded, and into a local record, so a
        // failed read leaves gameInfo unchanged.
        const bool ok = r.result() == sky::HttpResult::Success && sky::JsonMapper::Deserialize(r.text(), info, error);
        if (!ok) {
          sky::Log::Warning(fmt::format("Gaming Info Api is not working good {}", error));
          helper->StartupCallFailed();
          return;
        }
        helper->gameInfo = std::move(info);
        helper->StartContentDownload();
      }));
}

void SSOHelper::ReadPlayerGameInfo(const std::string& authToken, const std::string& gameKey) {
  if (!devGamingApiUrlConfig) {
    sky::Log::Warning("Gaming Info Api is not working good (no gaming platform address is set)");
    return;
  }
  sky::Ref<SSOHelper> self(this);
  StartCoroutine(HttpClientUtility::GetCallbackWithHeaders(
      devGamingApiUrlConfig->PlayerGameInfoApi(), GamingHeaders::PlayerGameInfo(authToken, gameKey),
      [self](sky::HttpRequest& r) {
        SSOHelper* helper = self.Get();
        if (!helper) return;
        PlayerGameInfo info;
        std::string error = FailureText(r);
        // A failure here is only logged; the start-up does not depend on this record, and the
        // previous one stays.
        if (r.result() != sky::HttpResult::Success || !sky::JsonMapper::Deserialize(r.text(), info, error)) {
          sky::Log::Warning(fmt::format("Gaming Info Api is not working good {}", error));
          return;
        }
        helper->playerGameInfo = std::move(info);
      }));
}

void SSOHelper::StartupCallFailed() {
  // A late failure, after the download has begun, must not reach StartContentDownload, where it
  // would announce a login.
  if (contentDownloadStarted_) return;
  // Without the content download the loading screen would never end: start it anyway, without game info.
  sky::Log::Warning(isLoggedIn() ? "The gaming platform did not answer at start-up; playing on without its game info"
                                 : "The gaming platform did not answer at start-up; playing on as a guest");
  if (!isLoggedIn() && Username.empty()) Username = MakeGuestName();
  StartContentDownload();
}

void SSOHelper::StartContentDownload() {
  if (contentDownloadStarted_) {
    // The environments are on their way already; the menu still hears that the player has changed.
    EventManager::InvokeOnLogin();
    return;
  }
  APIController* api = nullptr;
  if (GameController* hub = GameController::Current()) api = hub->_ApiController.Get();
  if (!api) api = sky::FindObjectOfType<APIController>();
  if (!api) {
    sky::Log::Warning("No API controller: the start-up content download cannot start");
    return;
  }
  // Set only once a controller is found, so a later call can try again after the return above.
  contentDownloadStarted_ = true;
  api->DependencyDownloadCaller();
}

void SSOHelper::ContinueAsGuest() {
  sky::Log::Info("continue as guest :: ");
  guest_ = true;
  // With platform addresses set this only starts the request, and the guest does not wait for the
  // answer: the download is started below. When game info arrives later, StartContentDownload
  // finds the download under way and only raises the login event.
  InitGame(gameConfigData ? gameConfigData->gameKey.value : std::string());
  Username = MakeGuestName();
  sky::Log::Info(fmt::format("Continuing as guest{}", Username));
  StartContentDownload();
  // Whoever was waiting for a login's token hears there will be none.
  if (_root.token.empty()) Answer(false, kNoTokenForGuest, true);
}

// ---- incoming operations ---------------------------------------------------------------------------------

void SSOHelper::ReadInformation(const std::string& data) {
  SSOAuthData received;
  if (!ReadAuthData(data, received)) {
    ContinueAsGuest();
    return;
  }
  if (!received.authenticated) {
    sky::Log::Info("Root is not Authenticated after parsing||| Current Value: False");
    ContinueAsGuest();
    return;
  }
  // Stored before InitGame, which builds its headers from the token and on failure asks
  // isLoggedIn() whether to make up a guest name.
  _root = std::move(received);
  guest_ = false;
  InitGame(gameConfigData ? gameConfigData->gameKey.value : std::string());
  // Without a decoded token the earlier name stays, since the default record would give an empty
  // one.
  if (_root.hasTokenParsed) Username = _root.tokenParsed.username;
  ServeWaitingCallbacks();
}

void SSOHelper::ReadProfileCallback(const std::string& data) {
  if (data.empty()) return;
  // The profile is kept even when it has no usable picture; the event is raised only for an
  // address that can be fetched.
  if (!ReadProfile(data, userProfileData)) return;
  const std::optional<std::string> url = userProfileData.GetProfileURL();
  if (!url) return;
  if (!IsFetchableUrl(*url)) {
    sky::Log::Warning(fmt::format("The profile picture's address is not an http(s) address; it is not fetched: {}",
                                  Truncated(*url, 100)));
    return;
  }
  EventManager::InvokeUserProfile();
}

void SSOHelper::ReadProfileFallback(const std::string& data) {
  sky::Log::Error(fmt::format("Profile Data Error {}", Truncated(data)));
}

void SSOHelper::ReadUserInfoFallback(const std::string& data) {
  sky::Log::Error(fmt::format("Profile Data Error {}", Truncated(data)));
}

void SSOHelper::ReadUserInfoCallback(const std::string& data) {
  sky::Log::Info(fmt::format("Sucess Profile Data {}", Truncated(data)));
}

// Does nothing, but has to be in the table below so that the page's call is accepted without a
// warning.
void SSOHelper::ReadInfoFallback(const std::string&) {}

bool SSOHelper::ReceivePageMessage(const std::string& operation, const std::string& argument) {
  using Operation = void (SSOHelper::*)(const std::string&);
  // Only the names listed here can be called through this method, and they must match exactly. A
  // new incoming operation needs an entry.
  static const std::pair<const char*, Operation> kOperations[] = {
      {"ReadInformation", &SSOHelper::ReadInformation},
      {"UpdateAuthDataCallback", &SSOHelper::UpdateAuthDataCallback},
      {"UpdateAuthDataFallback", &SSOHelper::UpdateAuthDataFallback},
      {"ReadProfileCallback", &SSOHelper::ReadProfileCallback},
      {"ReadProfileFallback", &SSOHelper::ReadProfileFallback},
      {"ReadUserInfoFallback", &SSOHelper::ReadUserInfoFallback},
      {"ReadUserInfoCallback", &SSOHelper::ReadUserInfoCallback},
      {"ReadInfoFallback", &SSOHelper::ReadInfoFallback},
  };
  for (const auto& [name, op] : kOperations) {
    if (operation == name) {
      (this->*op)(argument);
      // True means the name was known, not that the operation accepted the data.
      return true;
    }
  }
  sky::Log::Warning(fmt::format("The page asked for an operation the identity holder does not have: {}",
                                Truncated(operation, 64)));
  return false;
}

// ---- outgoing operations ---------------------------------------------------------------------------------

void SSOHelper::Login() {
  sky::Log::Info("Before Login");
  sky::PageBridge::Call("Login");
}

void SSOHelper::LoginWithKestrix() { sky::PageBridge::Call("LoginWithKestrix"); }

void SSOHelper::LogOutFunction() {
  sky::Log::Info("Before LogOut");
  if (sky::PageBridge::Present()) {
    // The page ends the session and revokes its tokens; the game forgets them at once, so nothing is sent
    // with them meanwhile. The page then says the player is no longer authenticated (a guest from there on).
    _root = SSOAuthData{};
    userProfileData = SSOUserProfileData{};
    UserProfileSprt.reset();
    // With the token gone as well, GetToken now refuses requests at once instead of queueing them.
    guest_ = true;
    sky::PageBridge::Call("LogOutFunction");
    return;
  }
  // Where the plug-in's login runs, logging out is its job; without this the button would do nothing.
  if (SSOHelperAndroid* android = SSOHelperAndroid::Instance()) android->Logout();
}

void SSOHelper::RestoreTokens() {
  sky::Log::Info("Request for Restore Token");
  sky::PageBridge::Call("RestoreTokens");
}
void SSOHelper::LoadProfile() { sky::PageBridge::Call("LoadProfile"); }
void SSOHelper::LoadUserInfo() { sky::PageBridge::Call("LoadUserInfo"); }

void SSOHelper::RefreshAuthData() {
  sky::Log::Info("Getting updated auth data");
  sky::PageBridge::Call("RefreshAuthData");
  UpdateAuthDataCallback(std::string());
}

// Takes the same path as the page's data, so an empty sample ends in ContinueAsGuest.
void SSOHelper::ReadTest() { ReadInformation(_ssoTestData); }

void SSOHelper::ReadProfileTest() {
  if (!ReadProfile(_testUserData, userProfileData)) return;
  if (userProfileData.GetProfileURL()) EventManager::InvokeUserProfile();
}

}  // namespace skyvane
