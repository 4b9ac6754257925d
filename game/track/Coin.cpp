#include "game/track/Coin.h"

namespace skyvane {

SKY_REGISTER_COMPONENT(Coin);

}  // namespace skyvane
