// Follows a networked object's transform across the room: the owner's copy is sampled by the realtime
// session (20 times a second, batched with every other owned view), and the other copies replay the samples
// a little in the past on the network clock, blending between the two around that moment, or running on
// with the last velocity for a short while when samples are late. Needs a NetworkView on the same object.
#pragma once

#include <array>
#include <cstddef>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace sky {

class NetworkView;

class NetworkTransformView : public Behaviour {
 public:
  // How far behind the owner the other copies show the object, in seconds: enough for two samples to be
  // on hand at 20 a second with some jitter.
  float interpolationBackTime = 0.1f;
  // The longest a copy runs on past its last sample.
  float maxExtrapolation = 0.25f;
  // How far ahead of the replayed moment, along the owner's velocity then, a copy is shown. With the same value
  // as interpolationBackTime a copy shows where its owner is now (a race shows racers side by side as they
  // are), keeping the smooth blend; 0 shows exactly where the owner was.
  float leadTime = 0.0f;

  struct Snapshot {
    double time = 0;
    Vector3 position;
    Quaternion rotation;
    Vector3 velocity;
  };

  // ---- used by the realtime session ----
  NetworkView* View();
  bool IsOwned();
  // The owner's current state at network time `now`; velocity from the move over the last tenth of a second or
  // more (kVelocitySpan) on this device's own steady clock (`localSeconds`). Both matter when frames come
  // unevenly: the network clock steps when a better offset comes in, and a fixed physics step can land between
  // two samples taken a frame apart; over a span that short either turns one step into a huge speed that every
  // copy runs ahead on.
  Snapshot Sample(double now, double localSeconds);
  static constexpr double kVelocitySpan = 0.1;
  void AddSnapshot(const Snapshot& snapshot);
  size_t snapshotCount() const { return count_; }
  // Where a copy is shown at network time `renderTime`, and how fast it moves then (exposed for tests).
  bool Evaluate(double renderTime, Vector3& position, Quaternion& rotation, Vector3* velocity = nullptr) const;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void Fields(FieldVisitor& v) override;

 private:
  static constexpr size_t kBuffer = 16;
  const Snapshot& At(size_t i) const { return buffer_[(first_ + i) % kBuffer]; }

  std::array<Snapshot, kBuffer> buffer_{};
  size_t first_ = 0;
  size_t count_ = 0;
  // The owner's recent samples (local time, place), newest last, for the velocity.
  struct Past {
    double local = 0;
    Vector3 position;
  };
  static constexpr size_t kPast = 8;
  std::array<Past, kPast> past_{};
  size_t pastCount_ = 0;
};

}  // namespace sky
