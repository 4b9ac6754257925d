/*
 * Drives the native login as a chain of plug-in calls and answers: a request passes this object's
 * name and the name of a method, and OnPluginMessage turns an answer back into a call of that
 * method. An interactive login goes from Login over a pause to the plug-in's login, then to the
 * token and at last to the profile, and only a profile that can be read marks the player as signed
 * in. stage_ remembers which kind of login is under way and decides what an empty token leads to.
 * Awake has to create the manager before the steps that use it; with a hosting page it stays null.
 */
#include "game/identity/SSOHelperAndroid.h"

#include <fmt/format.h>

#include "game/core/GamePreferences.h"
#include "game/identity/LoginPlugin.h"
#include "game/identity/SSOHelper.h"
#include "game/identity/SSOLogin.h"
#include "platform/app/PageBridge.h"
#include "platform/prefs/PlayerPrefs.h"

namespace skyvane {

namespace {
const char* Flag(bool b) { return b ? "True" : "False"; }
}  // namespace

void SSOHelperAndroid::Awake() {
  // A second copy removes its whole game object and returns before it touches the plug-in, so the
  // first one keeps its login state.
  if (SSOHelperAndroid* existing = instance_.Get(); existing && existing != this) {
    sky::DestroyImmediate(gameObject());
    return;
  }
  instance_ = this;
  sky::DontDestroyOnLoad(gameObject());
  // In a browser the hosting page logs in (the identity holder's page operations): no plug-in is set up.
  if (sky::PageBridge::Present()) return;
  currentActivity = MakeLoginActivity();
  ssoManagerObject = sky::login::SsoManager::getInstance(&currentActivity);
  // isProd picks one of the two configurations, which the manager gets before init, so that it
  // starts up with it.
  ssoManagerObject->setConfigValues(PluginConfigText(isProd ? productionConfiguration : developmentConfiguration));
  ssoManagerObject->init(&currentActivity);
}

// Only a saved login flag of 1 leads to the silent login; 0 or a missing flag goes on as a guest.
void SSOHelperAndroid::Start() {
  if (!ssoManagerObject) return;  // the page decides between a login and guest play
  SSOHelper* helper = SSOHelper::Instance();
  if (helper) {
    sky::Ref<SSOHelperAndroid> self(this);
    // The renewer looks the component up at each call, since it may be gone by then. The answer
    // goes to OnRenewedToken and not to OnTokenCallBAck, so a renewal does not fetch the profile
    // again.
    helper->SetTokenRenewer([self] {
      if (SSOHelperAndroid* android = self.Get())
        android->ssoManagerObject->getToken(android->gameObject()->name(), "OnRenewedToken");
    });
  }
  if (sky::PlayerPrefs::GetInt(GamePreferences::LoginKey, 0) != 1) {
    if (helper) helper->ContinueAsGuest();
    return;
  }
  sky::Log::Info("Logged in");
  // Set before the token is requested: with Silent an empty answer leads on to Login, with another
  // stage it ends in guest play.
  stage_ = Stage::Silent;
  if (helper) helper->BeginLogin();
  tokengetting();
  if (!_token.empty()) getProfile();
}

void SSOHelperAndroid::Update() {
  if (ssoManagerObject) ssoManagerObject->DeliverMessages();
}

void SSOHelperAndroid::OnDestroy() {
  // Only the registered instance cleans up. A duplicate thrown away in Awake would otherwise take
  // the renewer from the one that stays.
  if (instance_.Get() != this) return;
  if (SSOHelper* helper = SSOHelper::Instance()) helper->SetTokenRenewer({});
  instance_.Reset();
}

void SSOHelperAndroid::Fields(sky::FieldVisitor& v) {
  v("isProd", isProd);
  v("productionConfiguration", productionConfiguration);
  v("developmentConfiguration", developmentConfiguration);
}

// The names must match the strings given to the plug-in letter for letter, odd spelling included;
// a mismatch would leave the login waiting for its next step. False means the message is not one
// of this component's.
bool SSOHelperAndroid::OnPluginMessage(const std::string& method, const std::string& argument) {
  if (method == "LoginSucess") LoginSucess(argument);
  else if (method == "LoginFail") LoginFail(argument);
  else if (method == "OnTokenCallBAck") OnTokenCallBAck(argument);
  else if (method == "OnRenewedToken") OnRenewedToken(argument);
  else if (method == "OnProfileSuccess") OnProfileSuccess(argument);
  else if (method == "ProfileGettingFailed") ProfileGettingFailed();
  else if (method == "OnFailHandler") OnFailHandler(argument);
  else return false;
  return true;
}

// Login and LoginSucess use this to put a pause between two plug-in calls; the step is a member
// function without arguments.
sky::Routine SSOHelperAndroid::After(float seconds, void (SSOHelperAndroid::*step)()) {
  // Real seconds: the plug-in's pauses must pass even while a run is paused.
  co_await sky::WaitForSecondsRealtime(seconds);
  (this->*step)();
}

std::string SSOHelperAndroid::GameKey() const {
  SSOHelper* helper = SSOHelper::Instance();
  return helper && helper->gameConfigData ? helper->gameConfigData->gameKey.value : std::string();
}

void SSOHelperAndroid::Login() {
  // A missing manager counts as not valid, so below the early return ssoManagerObject is known to
  // be set.
  const bool valid = ssoManagerObject && ssoManagerObject->isValid();
  const bool changed = ssoManagerObject && ssoManagerObject->hasConfigurationChanged();
  sky::Log::Info(fmt::format("Check isValid ::{}", Flag(valid)));
  sky::Log::Info(fmt::format("{} i am working as false ", Flag(changed)));
  if (!valid) {
    sky::Log::Warning("App is not valid");
    EndAsGuest();
    return;
  }
  stage_ = Stage::Interactive;
  if (SSOHelper* helper = SSOHelper::Instance()) helper->BeginLogin();
  // State from an earlier configuration has to go before the set-up that follows; with an
  // unchanged configuration it is kept.
  if (changed) ssoManagerObject->discardOldState();
  ssoManagerObject->initializeAppAuth();
  StartCoroutine(After(kPluginPauseSeconds, &SSOHelperAndroid::initlizerwait));
}

void SSOHelperAndroid::initlizerwait() { ssoManagerObject->login(gameObject()->name(), "LoginSucess", "LoginFail"); }

void SSOHelperAndroid::LoginSucess(const std::string&) {
  stage_ = Stage::Interactive;
  StartCoroutine(After(kPluginPauseSeconds, &SSOHelperAndroid::tokengetting));
}

void SSOHelperAndroid::LoginFail(const std::string&) {
  // The plug-in has said why, in its own line.
  if (SSOLogin* screen = SSOLogin::Instance()) screen->HandleLoginUI();
  EndAsGuest();
}

void SSOHelperAndroid::tokengetting() { ssoManagerObject->getToken(gameObject()->name(), "OnTokenCallBAck"); }

void SSOHelperAndroid::OnTokenCallBAck(const std::string& token) {
  if (token.empty()) {
    // Only the silent login at start goes on to an interactive one. After a sign-in that worked, asking again
    // would open the browser in a loop.
    if (stage_ == Stage::Silent) {
      Login();
    } else {
      sky::Log::Warning("Login: no token after signing in; playing on as a guest");
      EndAsGuest();
    }
    return;
  }
  _token = token;
  if (SSOHelper* helper = SSOHelper::Instance()) helper->_root.token.value = token;
  // Cleared before the profile is requested, because OnProfileSuccess drops its answer while this
  // flag is set.
  logout = false;
  getProfile();
}

// An empty token means the renewal failed: the saved flag goes to 0, so the next start begins as a
// guest. The empty token is still passed on, so that the holder hears of the failure too.
void SSOHelperAndroid::OnRenewedToken(const std::string& token) {
  _token = token;
  if (token.empty()) {
    sky::PlayerPrefs::SetInt(GamePreferences::LoginKey, 0);
    stage_ = Stage::None;
  }
  if (SSOHelper* helper = SSOHelper::Instance()) helper->DeliverToken(token);
}

void SSOHelperAndroid::getProfile() {
  ssoManagerObject->getUserPrile(gameObject()->name(), "OnProfileSuccess", "ProfileGettingFailed");
}

void SSOHelperAndroid::OnProfileSuccess(const std::string& sucessstring) {
  // A profile requested before a logout can arrive after it; without the logout test it would sign
  // the player in again.
  if (sucessstring.empty() || logout) return;
  AndroidProfileData profile;
  // Read into a local record first, so text that cannot be read leaves ProfileData as it was.
  if (!ReadProfile(sucessstring, profile)) {
    ProfileGettingFailed();
    return;
  }
  ProfileData = std::move(profile);
  hasProfileData = true;
  SSOHelper* helper = SSOHelper::Instance();
  if (helper) helper->Username = ProfileData.username;
  InitGame(GameKey());
  if (helper) helper->_root.authenticated = true;
  sky::PlayerPrefs::SetInt(GamePreferences::LoginKey, 1);
  stage_ = Stage::SignedIn;
  // Comes last, so that the waiting callbacks find the name, the authenticated flag and the stage
  // already set.
  if (helper) helper->ServeWaitingCallbacks();
}

void SSOHelperAndroid::ProfileGettingFailed() {
  sky::Log::Warning("Profile is not getting Failed Called");
  // Without a profile the player is not signed in here; start-up must not wait for one.
  EndAsGuest();
}

void SSOHelperAndroid::OnFailHandler(const std::string& text) { sky::Log::Warning(fmt::format("Login Failed strig {}", text)); }

void SSOHelperAndroid::InitGame(const std::string& gameKey) {
  if (SSOHelper* helper = SSOHelper::Instance()) helper->InitGame(gameKey);
}

void SSOHelperAndroid::ReadGameInfo(const std::string& gameKey) {
  if (SSOHelper* helper = SSOHelper::Instance()) helper->ReadGameInfo(gameKey);
}

void SSOHelperAndroid::Logout() {
  // The local state goes first, so InitGame runs with the old token and name already cleared.
  LogoutUser();
  InitGame(GameKey());
  if (ssoManagerObject) ssoManagerObject->endSession();
}

void SSOHelperAndroid::LogoutUser() {
  sky::PlayerPrefs::SetInt(GamePreferences::LoginKey, 0);
  if (SSOHelper* helper = SSOHelper::Instance()) {
    helper->_root = SSOAuthData{};
    helper->UserProfileSprt.reset();
    helper->Username.clear();
    helper->EndLogin();
  }
  ProfileData = AndroidProfileData{};
  hasProfileData = false;
  _token.clear();
  logout = true;
  stage_ = Stage::None;
}

void SSOHelperAndroid::EndAsGuest() {
  // Reset even without a holder. With None, an empty token that arrives late leads back here and
  // not to a new Login.
  stage_ = Stage::None;
  SSOHelper* helper = SSOHelper::Instance();
  if (!helper) return;
  // At start the player goes on as a guest (which starts the content download); later a guest stays the
  // same guest, name and all.
  if (!helper->contentDownloadStarted()) helper->ContinueAsGuest();
  else helper->EndLogin();
}

}  // namespace skyvane
