// Marks an object as a coin. It has no behaviour of its own: the player's contacts find coins by their tag.
#pragma once

#include "platform/core/Core.h"

namespace skyvane {

class Coin : public sky::Behaviour {};

}  // namespace skyvane
