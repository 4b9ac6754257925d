// How the other racer's copy looks on this device until it wears its owner's chosen avatar (the avatar loader
// dresses it on "SpawnRemotePlayerCharacterRPC"): the built-in rig in the rival's colours, so the two racers,
// who would otherwise wear the same rig, can be told apart. The player's own avatar is left as it is.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Core.h"

namespace skyvane {

struct MaterialSwap {
  // The rig's material (its resource name's last part, "avatar_suit_base").
  std::string from;
  // The material resource worn instead ("materials/avatar_suit_pnt").
  std::string to;
  void Fields(sky::FieldVisitor& v) {
    v("from", from);
    v("to", to);
  }
};

class RemoteRacerLook : public sky::Behaviour {
 public:
  std::vector<MaterialSwap> swaps;

  void Start() override;
  void Fields(sky::FieldVisitor& v) override { v("swaps", swaps); }
};

}  // namespace skyvane
