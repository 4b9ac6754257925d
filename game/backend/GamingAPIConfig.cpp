#include "game/backend/GamingAPIConfig.h"

namespace skyvane {

SKY_REGISTER_DATA_ASSET(GamingAPIConfig);

}  // namespace skyvane
