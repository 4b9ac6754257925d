/*
 * Prepares what the login plug-in is started with: an activity carrying the app's callbacks and
 * data folder, and the configuration as JSON.
 */
#include "game/identity/LoginPlugin.h"

#include <cstdlib>

#include "game/identity/PluginMessages.h"
#include "platform/app/AppServices.h"
#include "platform/core/JsonUtility.h"
#include "platform/prefs/DataDirectory.h"

namespace skyvane {

sky::login::LoginActivity MakeLoginActivity() {
  sky::login::LoginActivity activity;
  // The app's own opener: it checks the address and never goes through a shell.
  activity.openUrl = [](const std::string& url) { return sky::AppServices::Current().OpenURL(url); };
  activity.dataDirectory = sky::UserDataDirectory();
  activity.sendMessage = &SendPluginMessage;
  return activity;
}

std::string PluginConfigText(const SSOPluginConfig& config) {
  // The override is applied to a copy, so it reaches the JSON but leaves the component's own
  // configuration unchanged.
  SSOPluginConfig c = config;
  // A variable that is set but empty counts as not set.
  if (const char* discovery = std::getenv("SKYVANE_LOGIN_DISCOVERY_URI"); discovery && *discovery)
    c.discovery_uri = discovery;
  return sky::JsonUtility::ToJson(c);
}

}  // namespace skyvane
