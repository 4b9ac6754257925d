/*
 * Turns timed round trips to the server into one clock offset, with a rough offset standing in
 * until the first sample is accepted.
 */
#include "platform/realtime/NetworkClock.h"

#include <cmath>

namespace sky {

void NetworkClock::Reset() { *this = NetworkClock(); }

void NetworkClock::SetRough(double serverTime, double arrival) {
  if (samples_ > 0 || !std::isfinite(serverTime) || !std::isfinite(arrival)) return;
  rough_ = true;
  offset_ = serverTime - arrival;
}

bool NetworkClock::AddSample(double t1, double serverTime, double t4) {
  const double delay = t4 - t1;
  if (!std::isfinite(t1) || !std::isfinite(serverTime) || !std::isfinite(t4) || delay < 0 || delay > 60) return false;
  // With t1 = 10, serverTime = 110.3 and t4 = 10.4 this stores offset 100.1 and delay 0.4.
  window_[next_] = {serverTime - (t1 + t4) / 2, delay};
  next_ = (next_ + 1) % kWindow;
  if (samples_ < kWindow) ++samples_;
  size_t best = 0;
  for (size_t i = 1; i < samples_; ++i) {
    if (window_[i].delay < window_[best].delay) best = i;
  }
  offset_ = window_[best].offset;
  delay_ = window_[best].delay;
  return true;
}

}  // namespace sky
