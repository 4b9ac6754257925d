// The avatar model the player wears and its pelvis bone, where power-up effects attach.
#pragma once

#include "platform/core/Core.h"

namespace skyvane {

struct Character {
  sky::Ref<sky::GameObject> MainCharacter;
  sky::Ref<sky::GameObject> Pelvis;
};

}  // namespace skyvane
