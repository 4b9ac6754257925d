// The login plug-in's configuration as the game keeps it (one set for production and one for development):
// the plug-in's own record, whose keys are written in the plug-in's order.
#pragma once

#include "platform/login/OidcConfig.h"

namespace skyvane {

using SSOPluginConfig = sky::login::OidcConfig;

}  // namespace skyvane
