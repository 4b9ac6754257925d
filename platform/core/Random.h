// The engine's global random generator (xoshiro128**): seedable, so a headless run with a seed repeats exactly.
#pragma once

#include <cstdint>

#include "platform/core/Math.h"

namespace sky {

class RandomGenerator {
 public:
  explicit RandomGenerator(uint32_t seed = 0x5eed1234u) { Seed(seed); }
  void Seed(uint32_t seed);
  uint32_t NextU32();
  // [0, 1)
  float NextFloat01() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }
  // [0, 1]
  float NextFloatInclusive() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777215.0f); }

 private:
  uint32_t s_[4];
};

class Random {
 public:
  static void InitState(uint32_t seed);
  // Integer in [min, max); returns min when max <= min.
  static int Range(int min, int maxExclusive);
  // Float in [min, max], both ends included.
  static float Range(float min, float max);
  static float value();  // [0, 1]
  static Vector3 insideUnitSphere();
  static Vector2 insideUnitCircle();
  static Vector3 onUnitSphere();
  static RandomGenerator& Generator();
};

}  // namespace sky
