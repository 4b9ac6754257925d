// Camera-shake impulses: short, decaying oscillations that sources raise and follow cameras add to their
// position. Impulses run on game time, so a paused game holds its shake. Storage is a fixed ring: raising
// impulses in steady play allocates nothing, and when the ring is full the oldest impulse gives way.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace sky {

struct CameraImpulse {
  Vector3 velocity;  // direction and strength of the first kick
  Vector3 origin;
  double startTime = 0.0;
  float duration = 0.3f;
  float frequency = 12.0f;  // oscillations per second
  float radius = 0.0f;      // listeners farther than this feel nothing; 0 = everywhere
  int32_t channel = 1;
  bool live = false;
};

class CameraImpulseSystem final : public EngineSystem {
 public:
  static constexpr int kCapacity = 32;

  // The current engine's system, made on first use; nullptr without an engine.
  static CameraImpulseSystem* Get();

  // Dropped while shakes are held off.
  void Add(const CameraImpulse& impulse);
  // Holds every shake off (a player's reduced-motion choice): new impulses are dropped and live ones end.
  void SetSuppressed(bool suppressed);
  bool suppressed() const { return suppressed_; }
  // Sum of the live impulses on the channels of `channelMask`, as felt at `listener` at game time `now`.
  Vector3 Displacement(Vector3 listener, int32_t channelMask, double now) const;
  int LiveCount() const;
  void Clear();

  void OnEndOfFrame() override;
  // Shakes in progress keep their origin in the world.
  void OnWorldShift(Vector3 delta) override {
    for (CameraImpulse& impulse : impulses_) impulse.origin += delta;
  }

  // The displacement of one impulse `elapsed` seconds after it started (zero outside its duration).
  static Vector3 Signal(const CameraImpulse& impulse, double elapsed);

 private:
  std::array<CameraImpulse, kCapacity> impulses_{};
  int next_ = 0;
  bool suppressed_ = false;
};

}  // namespace sky
