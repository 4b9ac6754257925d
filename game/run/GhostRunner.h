// Races the player against the device's best run: when a single-play run starts, the stored ghost (if the
// setting allows it) flies the best run's flight again as a translucent avatar, from the same start line, in
// step with the run's time, until its own run ended there. It touches nothing: no collider, no score.
#pragma once

#include <string>

#include "game/run/GhostRecording.h"
#include "platform/core/Core.h"

namespace skyvane {

class PlayerMovement;

class GhostRunner : public sky::Behaviour {
 public:
  static constexpr const char* kIsMoving = "isMoving";

  // The translucent avatar; kept inactive until a run with a ghost starts.
  sky::Ref<sky::GameObject> ghost;
  // The player's movement (the one on this object when unset): its object is the avatar whose flight counts.
  sky::Ref<PlayerMovement> movement;
  // Worn by every renderer of the ghost.
  std::string ghostMaterial = "materials/run_ghost";

  bool isFlying() const { return flying_; }
  const GhostRecording& flight() const { return flight_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void Fields(sky::FieldVisitor& v) override;

 protected:
  friend struct sky::ComponentAccess;
  GhostRunner() = default;

 private:
  void OnRunStarted();
  void OnGameOver();
  void Dress();
  void Place(double seconds);
  void Land();

  GhostRecording flight_;
  bool flying_ = false;
  double startTime_ = 0.0;
  // The start line, in the frame the session started in.
  double startZ_ = 0.0;
  sky::Ref<PlayerMovement> listened_;
};

}  // namespace skyvane
