// A loading overlay of the gameplay scene that steps aside as soon as the track holds its first environment
// and the avatar is dressed: a run played again from a cached environment shows it for a frame or two,
// instead of for the track's fixed two seconds. It fades out quickly; a track that never loads keeps it up.
#pragma once

#include "platform/core/Core.h"

namespace skyvane {

class TrackReadyOverlay : public sky::Behaviour {
 public:
  float fadeSeconds = 0.2f;

  void OnEnable() override;
  void Update() override;
  void Fields(sky::FieldVisitor& v) override;

  // The track has laid down its first environment and the run can start.
  static bool TrackReady();

 private:
  bool leaving_ = false;
};

}  // namespace skyvane
