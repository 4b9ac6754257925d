// Keeps a run of any length near the origin: once the player is `recentreDistance` down the corridor, the whole
// world is moved back by whole `recentreStep`s between two frames (Engine::ShiftWorld), so float positions keep
// the precision of the run's first minute. Whole metres keep every place from the player onwards exact: a
// float moved towards zero by a multiple of its own spacing loses no bit.
#pragma once

#include "platform/core/Core.h"

namespace skyvane {

class WorldRecentre : public sky::Behaviour {
 public:
  // ---- configured ----
  sky::Ref<sky::GameObject> Player;
  // How far down the corridor (metres of z) the player may get before the world is moved back.
  float recentreDistance = 1024.0f;
  // The world moves by whole multiples of this (whole metres), leaving the player within one step of z = 0.
  float recentreStep = 512.0f;

  // The shift the world needs with the player at `z`: 0 while it is short of the distance.
  float ShiftFor(float z) const;

  void LateUpdate() override;
  void Fields(sky::FieldVisitor& v) override;

 protected:
  friend struct sky::ComponentAccess;
  WorldRecentre() = default;
};

}  // namespace skyvane
