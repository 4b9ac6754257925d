/*
 * Lets the environment replace the asset's key on loading; a variable set to empty clears it.
 */
#include "game/backend/GameConfigData.h"

#include <cstdlib>

namespace skyvane::GamingAPI {

void GameConfigData::OnLoaded() {
  if (const char* key = std::getenv(kKeySetting)) gameKey.value = key;
}

}  // namespace skyvane::GamingAPI
