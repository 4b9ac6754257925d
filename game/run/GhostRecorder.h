// Records a single-play run's flight for the ghost: from the player's first move, the avatar's place every
// sample interval of run time. At game over a run that got further than the stored best (or than a stored best
// that can no longer be read) becomes the device's ghost. Tutorial runs are not recorded.
#pragma once

#include "game/run/GhostRecording.h"
#include "platform/core/Core.h"

namespace skyvane {

class PlayerMovement;

class GhostRecorder : public sky::Behaviour {
 public:
  // The player's movement (the one on this object when unset): its object is the avatar whose flight counts.
  sky::Ref<PlayerMovement> movement;

  const GhostRecording& flight() const { return flight_; }
  bool isRecording() const { return recording_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;
  void Fields(sky::FieldVisitor& v) override;

 protected:
  friend struct sky::ComponentAccess;
  GhostRecorder() = default;

 private:
  void OnRunStarted();
  void OnGameOver();
  void Sample();
  // Keeps the flight as the device's ghost when it beats the stored one.
  void KeepIfBest();

  GhostRecording flight_;
  bool recording_ = false;
  int stepsPerSample_ = 5;
  int stepsToSample_ = 0;
  // Where the run started, in the frame the session started in.
  double startZ_ = 0.0;
  sky::Ref<PlayerMovement> listened_;
};

}  // namespace skyvane
