// One in each environment scene: on its first frame it hands the environment's patch lists to the track
// manager of the mode being played.
#pragma once

#include "game/track/PatchTrack.h"
#include "platform/core/Core.h"

namespace skyvane {

class PatchHolder : public sky::Behaviour {
 public:
  PatchList ActivePatches;
  PatchList SpecialPatches;
  PatchList Triggers;
  // Set on creation when a race is being played.
  bool isPatchMultiplayer = false;
  // Marks the environment that opens a run (the door reads it).
  bool isFirstEnvironment = false;

  void Awake() override;
  void Start() override;
  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
