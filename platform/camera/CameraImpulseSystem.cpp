/*
 * Keeps raised shakes in a fixed array and, on request, sums what a listener feels from them. Add
 * fills a slot, Displacement evaluates the live slots from their start times without changing
 * them, and OnEndOfFrame frees those that have run out.
 */
#include "platform/camera/CameraImpulseSystem.h"

#include <cmath>

#include "platform/core/Time.h"

namespace sky {

CameraImpulseSystem* CameraImpulseSystem::Get() {
  if (!Engine::HasCurrent()) return nullptr;
  return &Engine::Current().GetOrAddSystem<CameraImpulseSystem>();
}

void CameraImpulseSystem::SetSuppressed(bool suppressed) {
  suppressed_ = suppressed;
  if (suppressed) Clear();
}

void CameraImpulseSystem::Add(const CameraImpulse& impulse) {
  if (suppressed_) return;
  // Prefer a free slot; with none free, the oldest (next in the ring) is replaced.
  for (int i = 0; i < kCapacity; ++i) {
    int slot = (next_ + i) % kCapacity;
    if (!impulses_[slot].live) {
      next_ = slot;
      break;
    }
  }
  impulses_[next_] = impulse;
  impulses_[next_].live = true;
  next_ = (next_ + 1) % kCapacity;
}

Vector3 CameraImpulseSystem::Signal(const CameraImpulse& impulse, double elapsed) {
  // Refusing a zero duration also keeps it out of the division below.
  if (impulse.duration <= 0.0f || elapsed < 0.0 || elapsed >= impulse.duration) return Vector3::zero();
  const double t = elapsed / impulse.duration;
  // Starts at full strength along the velocity, swings back and forth, and fades out by the end.
  const double fade = (1.0 - t) * (1.0 - t);
  // With 12 swings per second over 0.3 s, 0.125 s is 1.5 swings: wave is -1 and fade about 0.34,
  // so the result is a third of the velocity, pointing backwards.
  const double wave = std::cos(2.0 * 3.14159265358979323846 * impulse.frequency * elapsed);
  return impulse.velocity * static_cast<float>(wave * fade);
}

Vector3 CameraImpulseSystem::Displacement(Vector3 listener, int32_t channelMask, double now) const {
  Vector3 sum;
  for (const CameraImpulse& impulse : impulses_) {
    if (!impulse.live || (impulse.channel & channelMask) == 0) continue;
    float gain = 1.0f;
    if (impulse.radius > 0.0f) {
      float distance = Vector3::Distance(listener, impulse.origin);
      // Strength falls off in a straight line: with radius 10, a listener 4 away feels 0.6 of the
      // shake and one 10 away nothing.
      gain = Mathf::Clamp01(1.0f - distance / impulse.radius);
      if (gain <= 0.0f) continue;
    }
    sum += Signal(impulse, now - impulse.startTime) * gain;
  }
  return sum;
}

int CameraImpulseSystem::LiveCount() const {
  int n = 0;
  for (const CameraImpulse& impulse : impulses_) n += impulse.live ? 1 : 0;
  return n;
}

void CameraImpulseSystem::Clear() {
  for (CameraImpulse& impulse : impulses_) impulse.live = false;
}

void CameraImpulseSystem::OnEndOfFrame() {
  const double now = Time::timeAsDouble();
  for (CameraImpulse& impulse : impulses_) {
    // Signal already gives zero from this moment on; clearing the flag is what frees the slot for
    // Add.
    if (impulse.live && now - impulse.startTime >= impulse.duration) impulse.live = false;
  }
}

}  // namespace sky
