/*
 * Carries an object's motion from its owner to the copies. On the owner's side Sample reads the
 * transform and derives a velocity from a short history of places. On a copy, AddSnapshot queues
 * snapshots in a ring in time order, and Update asks Evaluate for the pose at a slightly past
 * moment and writes it to the transform.
 */
#include "platform/realtime/NetworkTransformView.h"

#include <algorithm>

#include "platform/core/Core.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/Realtime.h"
#include "platform/realtime/RealtimeSession.h"

namespace sky {

NetworkView* NetworkTransformView::View() { return GetComponent<NetworkView>(); }

bool NetworkTransformView::IsOwned() {
  NetworkView* view = View();
  // An object without a NetworkView counts as not owned, so Update treats it as a copy.
  return view && view->IsMine();
}

void NetworkTransformView::Awake() {
  if (RealtimeSession* session = RealtimeSession::Current()) session->RegisterTransformView(this);
}

void NetworkTransformView::OnDestroy() {
  if (RealtimeSession* session = RealtimeSession::Existing()) session->UnregisterTransformView(this);
}

NetworkTransformView::Snapshot NetworkTransformView::Sample(double now, double localSeconds) {
  Snapshot s;
  s.time = now;
  s.position = transform()->position();
  s.rotation = transform()->rotation();
  // From the newest kept sample at least kVelocitySpan old, or the oldest one when none is that old yet.
  for (size_t i = pastCount_; i > 0; --i) {
    const Past& p = past_[i - 1];
    // With past samples at 0.80, 0.88 and 0.95 and localSeconds = 1.00, the one at 0.95 is too
    // young, so the move since 0.88 is divided by 0.12.
    if (localSeconds - p.local >= kVelocitySpan || i == 1) {
      if (localSeconds > p.local) s.velocity = (s.position - p.position) * static_cast<float>(1.0 / (localSeconds - p.local));
      break;
    }
  }
  // Shifting out the oldest entry keeps past_ in time order, which the search above relies on.
  if (pastCount_ == kPast) {
    std::move(past_.begin() + 1, past_.end(), past_.begin());
    --pastCount_;
  }
  past_[pastCount_++] = {localSeconds, s.position};
  return s;
}

void NetworkTransformView::AddSnapshot(const Snapshot& snapshot) {
  // Out-of-order or repeated samples carry nothing new.
  if (count_ > 0 && snapshot.time <= At(count_ - 1).time) return;
  // A full ring gives up its oldest entry: with first_ = 3, first_ becomes 4 and count_ 15, so the
  // write below lands in slot (4 + 15) % 16 = 3, the one just freed.
  if (count_ == kBuffer) {
    first_ = (first_ + 1) % kBuffer;
    --count_;
  }
  buffer_[(first_ + count_) % kBuffer] = snapshot;
  ++count_;
}

bool NetworkTransformView::Evaluate(double renderTime, Vector3& position, Quaternion& rotation,
                                    Vector3* velocity) const {
  if (count_ == 0) return false;
  const Snapshot& oldest = At(0);
  if (renderTime <= oldest.time) {
    position = oldest.position;
    rotation = oldest.rotation;
    if (velocity) *velocity = oldest.velocity;
    return true;
  }
  for (size_t i = count_ - 1; i > 0; --i) {
    const Snapshot& before = At(i - 1);
    const Snapshot& after = At(i);
    if (renderTime >= before.time && renderTime <= after.time) {
      // AddSnapshot lets in only later times, so the divisor is above zero. Between 2.00 and 2.05,
      // a renderTime of 2.04 gives t = 0.8.
      const float t = static_cast<float>((renderTime - before.time) / (after.time - before.time));
      position = Vector3::LerpUnclamped(before.position, after.position, t);
      rotation = Quaternion::Slerp(before.rotation, after.rotation, t);
      if (velocity) *velocity = Vector3::LerpUnclamped(before.velocity, after.velocity, t);
      return true;
    }
  }
  const Snapshot& newest = At(count_ - 1);
  // Reached when renderTime is past the newest snapshot. If it is 0.4 s past and maxExtrapolation
  // is 0.25, the copy stops 0.25 s of travel beyond that snapshot, while its rotation holds still.
  const double ahead = std::min(renderTime - newest.time, static_cast<double>(maxExtrapolation));
  position = newest.position + newest.velocity * static_cast<float>(ahead);
  rotation = newest.rotation;
  if (velocity) *velocity = newest.velocity;
  return true;
}

void NetworkTransformView::Update() {
  if (IsOwned() || count_ == 0) return;
  Vector3 position;
  Quaternion rotation;
  Vector3 velocity;
  if (Evaluate(Realtime::Time() - interpolationBackTime, position, rotation, &velocity)) {
    // The lead comes on top of any extrapolation, so maxExtrapolation does not limit it.
    position += velocity * leadTime;
    transform()->set_position(position);
    transform()->set_rotation(rotation);
  }
}

void NetworkTransformView::Fields(FieldVisitor& v) {
  v("interpolationBackTime", interpolationBackTime);
  v("maxExtrapolation", maxExtrapolation);
  v("leadTime", leadTime);
}

}  // namespace sky
