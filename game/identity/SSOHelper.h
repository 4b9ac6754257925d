// The long-lived holder of the player's identity on every platform: the authentication state with the access
// token, the player's name, profile and picture, the game's record from the gaming platform, and the token
// hand-out. It announces the game to the gaming platform at start and lets the player go on as a guest.
//
// On a browser the hosting page's script logs in and calls the incoming operations by name (ReceivePageMessage);
// on the desktop and the phone the login plug-in's component (SSOHelperAndroid) fills the same state.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/backend/GameConfigData.h"
#include "game/backend/GameInfo.h"
#include "game/backend/PlayerGameInfo.h"
#include "game/backend/GamingAPIConfig.h"
#include "game/backend/IPlatformIdentity.h"
#include "game/identity/ProfileRecords.h"
#include "game/identity/SSOAuthData.h"
#include "platform/core/Core.h"
#include "platform/ui/Sprite.h"

namespace skyvane {

class SSOHelper : public sky::Behaviour, public IPlatformIdentity {
 public:
  using TokenCallback = std::function<void(bool success, const std::string& token)>;

  static SSOHelper* Instance() { return instance_.Get(); }

  // Editor settings.
  bool isTesting = false;
  std::shared_ptr<GamingAPIConfig> devGamingApiUrlConfig;
  std::shared_ptr<GamingAPI::GameConfigData> gameConfigData;
  std::string _dummyData, _testUserData, _ssoTestData;

  SSOAuthData _root;
  GameInfo gameInfo;
  // The player's own record at the gaming platform (experience and board statistics), once read.
  PlayerGameInfo playerGameInfo;
  SSOUserProfileData userProfileData;
  // The player's name (a made-up guest name when playing as a guest); it also names the player's race rooms.
  std::string Username;
  std::shared_ptr<sky::Sprite> UserProfileSprt;
  std::vector<TokenCallback> gettingTokenAct;

  bool isLoggedIn() const override { return _root.authenticated; }
  std::string GameKey() const override;
  std::shared_ptr<GamingAPIConfig> PlatformAddresses() const override { return devGamingApiUrlConfig; }
  // True from ContinueAsGuest until a login starts: token requests are answered "no token" at once.
  bool playingAsGuest() const { return guest_; }

  // --- token hand-out ---
  void GetToken(TokenCallback callback) override;
  // A login component that can renew the token registers here; GetToken asks it when the token is due.
  void SetTokenRenewer(std::function<void()> renew) { renewToken_ = std::move(renew); }
  // The login component's fresh token (empty: the login has ended); the waiting callbacks get it.
  void DeliverToken(const std::string& token);
  // Serves the waiting callbacks with the current token, if there is one.
  void ServeWaitingCallbacks();
  // A login is under way: token requests wait for its outcome.
  void BeginLogin();
  // The login did not happen: unless signed in, the player is a guest and the waiting requests hear "no token".
  void EndLogin();

  // --- game start-up ---
  void InitGame(const std::string& gameKey);
  void ReadGameInfo(const std::string& gameKey);
  // Reads the signed-in player's record into playerGameInfo. Nothing in the start-up calls it.
  void ReadPlayerGameInfo(const std::string& authToken, const std::string& gameKey);
  void ContinueAsGuest();

  // --- incoming operations of the page script ---
  void ReadInformation(const std::string& data);
  void UpdateAuthDataCallback(const std::string& data);
  void UpdateAuthDataFallback(const std::string& data);
  void ReadProfileCallback(const std::string& data);
  void ReadProfileFallback(const std::string& data);
  void ReadUserInfoFallback(const std::string& data);
  void ReadUserInfoCallback(const std::string& data);
  void ReadInfoFallback(const std::string& data);
  // The page script's way in: an incoming operation by name with its one text argument. False for a name
  // that is not one of them.
  bool ReceivePageMessage(const std::string& operation, const std::string& argument);

  // --- outgoing operations (the page script's functions of the same names; elsewhere they write their line) ---
  void Login();
  void LoginWithKestrix();
  void LogOutFunction();
  void RestoreTokens();
  void LoadProfile();
  void LoadUserInfo();
  void RefreshAuthData();

  // --- test operations ---
  void ReadTest();
  void ReadProfileTest();

  // True once this run's start-up content download has been started.
  bool contentDownloadStarted() const { return contentDownloadStarted_; }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Fields(sky::FieldVisitor& v) override;

  static constexpr const char* kGuestPrefix = "GuestUser";
  // The name the page script addresses the incoming operations to.
  static constexpr const char* kPageTarget = "SSOHelper";
  static constexpr const char* kNoTokenForGuest = "no token: playing as a guest";
  // A token is renewed when it has less than this left.
  static constexpr int64_t kRenewMarginSeconds = 60;

 protected:
  friend struct sky::ComponentAccess;
  SSOHelper() = default;

 private:
  void Answer(bool success, const std::string& token, bool clear);
  bool TokenDue() const;
  void StartContentDownload();
  void StartupCallFailed();

  std::function<void()> renewToken_;
  bool guest_ = false;
  bool contentDownloadStarted_ = false;
  static inline sky::EngineRef<SSOHelper> instance_;
};

// "GuestUser" and four lower-case hexadecimal digits of a new random identifier.
std::string MakeGuestName();

}  // namespace skyvane
