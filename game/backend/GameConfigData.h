#pragma once

#include <string>

#include "platform/core/Core.h"

namespace skyvane::GamingAPI {

// The game's key at the gaming platform, an authored data asset.
class GameConfigData : public sky::DataAsset {
 public:
  std::string gameKey;

  void Fields(sky::FieldVisitor& v) override { v("gameKey", gameKey); }
};

}  // namespace skyvane::GamingAPI
