#include "game/backend/GameConfigData.h"

namespace skyvane::GamingAPI {

SKY_REGISTER_DATA_ASSET(GameConfigData);

}  // namespace skyvane::GamingAPI
