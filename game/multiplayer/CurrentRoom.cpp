/*
 * Loads the shared room asset by its fixed resource name.
 */
#include "game/multiplayer/CurrentRoom.h"

namespace skyvane {

std::shared_ptr<CurrentRoom> CurrentRoom::Shared() { return sky::Resources::Load<CurrentRoom>(kResourceName); }

}  // namespace skyvane
