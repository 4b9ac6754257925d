// The shared network clock: the room server's clock as this client reads it. Each sample is one time
// request (sent at t1, answered with the server's time s, back at t4). As RFC 5905 works it out, with the
// server's receive and send times both s: offset = s - (t1 + t4) / 2 and delay = t4 - t1. The clock takes
// the offset of the sample with the least delay among the recent ones, since its error is at most half its
// delay.
#pragma once

#include <array>
#include <cstddef>

namespace sky {

class NetworkClock {
 public:
  static constexpr size_t kWindow = 8;

  void Reset();
  // A first rough offset (the server's time when a message of known arrival was sent), used until samples come.
  void SetRough(double serverTime, double arrival);
  // Returns false (and keeps nothing) for a sample that makes no sense: negative delay, not finite.
  bool AddSample(double t1, double serverTime, double t4);

  bool synced() const { return samples_ > 0; }
  bool hasOffset() const { return samples_ > 0 || rough_; }
  size_t samples() const { return samples_; }
  double offset() const { return offset_; }
  // The delay of the sample the offset comes from.
  double delay() const { return delay_; }
  // The server's time at `localSteadySeconds`.
  double ServerTimeAt(double localSteadySeconds) const { return localSteadySeconds + offset_; }

 private:
  struct Sample {
    double offset = 0;
    double delay = 0;
  };
  std::array<Sample, kWindow> window_{};
  size_t samples_ = 0;
  size_t next_ = 0;
  bool rough_ = false;
  double offset_ = 0;
  double delay_ = 0;
};

}  // namespace sky
