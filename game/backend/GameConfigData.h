// The game's key at the gaming platform, an authored data asset. The key is a deployment setting:
// SKYVANE_GAME_KEY replaces the shipped value, and no log line or dump shows it.
#pragma once

#include "platform/core/Core.h"

namespace skyvane::GamingAPI {

class GameConfigData : public sky::DataAsset {
 public:
  static constexpr const char* kResourceName = "GameConfigData";
  static constexpr const char* kKeySetting = "SKYVANE_GAME_KEY";

  sky::SecretString gameKey;

  void Fields(sky::FieldVisitor& v) override { v("gameKey", gameKey); }
  void OnLoaded() override;
};

}  // namespace skyvane::GamingAPI
