/*
 * Drives the login plug-in from one scene object. Awake creates and configures the manager, which
 * the other calls then use, and Update has it deliver its messages. Answers arrive by method name
 * in OnPluginMessage, which routes them to the handlers.
 */
#include "game/identity/CorvelScriptForSSO.h"

#include <fmt/format.h>

#include "game/identity/LoginPlugin.h"
#include "game/identity/SSOHelperAndroid.h"

namespace skyvane {

void CorvelScriptForSSO::Awake() {
  currentActivity = MakeLoginActivity();
  ssoManagerObject = sky::login::SsoManager::getInstance(&currentActivity);
  ssoManagerObject->setConfigValues(PluginConfigText(configuration));
  ssoManagerObject->init(&currentActivity);
}

void CorvelScriptForSSO::Update() {
  // The manager is null until Awake has run.
  if (ssoManagerObject) ssoManagerObject->DeliverMessages();
}

// These names must match, letter for letter, the ones passed to login, getToken and getUserPrile
// below; a name outside the list returns false.
bool CorvelScriptForSSO::OnPluginMessage(const std::string& method, const std::string& argument) {
  if (method == "OnsuceesHandler") OnsuceesHandler(argument);
  else if (method == "OnFailHandler") OnFailHandler(argument);
  else if (method == "OnTokenCallBAck") OnTokenCallBAck(argument);
  else return false;
  return true;
}

void CorvelScriptForSSO::Login() {
  if (!ssoManagerObject->isValid()) {
    sky::Log::Warning("App is not valid");
    return;
  }
  // State kept from a different configuration is dropped before the authorisation is initialised,
  // so the new login does not start from it.
  if (ssoManagerObject->hasConfigurationChanged()) ssoManagerObject->discardOldState();
  ssoManagerObject->initializeAppAuth();
  // The login call itself follows after a pause, counted in real time so that a stopped game clock
  // does not hold it up.
  StartCoroutine(AfterPause());
}

sky::Routine CorvelScriptForSSO::AfterPause() {
  co_await sky::WaitForSecondsRealtime(SSOHelperAndroid::kPluginPauseSeconds);
  initlizerwait();
}

// The object's name and the handler names tell the plug-in where to send its answer. Login and
// getProfile name the same pair, so their results are logged alike.
void CorvelScriptForSSO::initlizerwait() { ssoManagerObject->login(gameObject()->name(), "OnsuceesHandler", "OnFailHandler"); }
void CorvelScriptForSSO::tokengetting() { ssoManagerObject->getToken(gameObject()->name(), "OnTokenCallBAck"); }
void CorvelScriptForSSO::getProfile() {
  ssoManagerObject->getUserPrile(gameObject()->name(), "OnsuceesHandler", "OnFailHandler");
}
void CorvelScriptForSSO::OnsuceesHandler(const std::string& text) { sky::Log::Info(text); }
void CorvelScriptForSSO::OnFailHandler(const std::string& text) { sky::Log::Warning(text); }
void CorvelScriptForSSO::refreshtoken() { ssoManagerObject->refreshAccessToken(); }
void CorvelScriptForSSO::Logout() { ssoManagerObject->endSession(); }

}  // namespace skyvane
