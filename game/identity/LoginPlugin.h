// What the game's two plug-in components share: the activity the desktop plug-in runs in (the app's URL
// opener, the data folder, message delivery to scene objects) and the configuration text they hand it.
#pragma once

#include <string>

#include "game/identity/SSOPluginConfig.h"
#include "platform/login/SsoManager.h"

namespace skyvane {

sky::login::LoginActivity MakeLoginActivity();
// The configuration as JSON text; $SKYVANE_LOGIN_DISCOVERY_URI, when set, replaces the discovery address
// (a deployment setting, like the game constants' overrides).
std::string PluginConfigText(const SSOPluginConfig& config);

}  // namespace skyvane
