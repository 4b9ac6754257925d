// A tiny seeded generator for the physics tests: the same numbers on every machine and compiler.
#pragma once

#include <cstdint>

#include "platform/core/Math.h"

namespace sky::test {

class TestRandom {
 public:
  explicit TestRandom(uint64_t seed) : state_(seed * 2862933555777941757ull + 3037000493ull) {}
  float Range(float lo, float hi) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    float u = static_cast<float>((state_ >> 40) & 0xFFFFFF) / 16777216.0f;
    return lo + (hi - lo) * u;
  }
  Vector3 InBox(float e) { return {Range(-e, e), Range(-e, e), Range(-e, e)}; }
  Quaternion Rotation() { return Quaternion::Euler(Range(0, 360), Range(0, 360), Range(0, 360)); }

 private:
  uint64_t state_;
};

}  // namespace sky::test
