// The game's build-time configuration, the "Game Constants" data asset. Its values are settings: the asset
// holds the shipped values, and an environment variable SKYVANE_<FIELD> (for example
// SKYVANE_GAME_SERVER_URL) overrides a field for a deployment. The access token is a secret: dumps and logs
// never show it.
#pragma once

#include <string>

#include "game/core/GameModes.h"
#include "platform/core/Core.h"

namespace skyvane {

class GameConstants : public sky::DataAsset {
 public:
  static constexpr const char* kResourceName = "Game Constants";

  std::string GAME_NAME;
  std::string VERSION_NUMBER;
  std::string GAME_ID;
  std::string GAME_SERVER_URL;
  std::string KESTRIX_INVENTORY_URL;
  sky::SecretString GAME_ACCESS_TOKEN;
  PlateForm PLATEFORM = PlateForm::WebGL;

  void Fields(sky::FieldVisitor& v) override;
  // Applies SKYVANE_<FIELD> environment overrides (called after loading).
  void ApplyEnvironmentOverrides();
  // Loads the asset by its resource name with the overrides applied; empty when missing or mistyped.
  static std::shared_ptr<GameConstants> Load();
};

}  // namespace skyvane
