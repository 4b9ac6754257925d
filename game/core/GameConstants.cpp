/*
 * Names the configuration fields for the visitor and lays environment values over the loaded ones.
 * Load runs the overrides after the asset has been read, so a variable wins over the asset.
 */
#include "game/core/GameConstants.h"

#include <cstdlib>

namespace skyvane {

void GameConstants::Fields(sky::FieldVisitor& v) {
  v("GAME_NAME", GAME_NAME);
  v("VERSION_NUMBER", VERSION_NUMBER);
  v("GAME_ID", GAME_ID);
  v("GAME_SERVER_URL", GAME_SERVER_URL);
  v("KESTRIX_INVENTORY_URL", KESTRIX_INVENTORY_URL);
  v("GAME_ACCESS_TOKEN", GAME_ACCESS_TOKEN);
  v("PLATEFORM", PLATEFORM);
}

void GameConstants::ApplyEnvironmentOverrides() {
  auto over = [](const char* name, std::string& field) {
    // getenv returns null only for an unset variable, so one that is set but empty blanks the
    // field.
    if (const char* v = std::getenv(name)) field = v;
  };
  over("SKYVANE_GAME_NAME", GAME_NAME);
  over("SKYVANE_VERSION_NUMBER", VERSION_NUMBER);
  over("SKYVANE_GAME_ID", GAME_ID);
  over("SKYVANE_GAME_SERVER_URL", GAME_SERVER_URL);
  over("SKYVANE_KESTRIX_INVENTORY_URL", KESTRIX_INVENTORY_URL);
  over("SKYVANE_GAME_ACCESS_TOKEN", GAME_ACCESS_TOKEN.value);
}

std::shared_ptr<GameConstants> GameConstants::Load() {
  auto c = sky::Resources::Load<GameConstants>(kResourceName);
  if (c) c->ApplyEnvironmentOverrides();
  return c;
}

}  // namespace skyvane
