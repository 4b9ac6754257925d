#include "game/multiplayer/CurrentRoom.h"

namespace skyvane {

SKY_REGISTER_DATA_ASSET(CurrentRoom);

std::shared_ptr<CurrentRoom> CurrentRoom::Shared() { return sky::Resources::Load<CurrentRoom>(kResourceName); }

}  // namespace skyvane
