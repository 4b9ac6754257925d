#include "game/GameModules.h"

#include "game/frontend/FrontendModule.h"
#include "platform/core/Registration.h"

namespace skyvane {

// Each layer registers the layers below it first, so the top one registers the whole game.
void RegisterGameModules() { RegisterFrontendModule(); }

}  // namespace skyvane
