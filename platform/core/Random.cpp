/*
 * Draws random numbers from four 32-bit words of state. The static functions all draw from
 * Generator(), so they share one sequence, and an extra call anywhere shifts the results that
 * follow.
 */
#include "platform/core/Random.h"

#include "platform/core/Engine.h"

namespace sky {

namespace {
uint32_t SplitMix(uint32_t& x) {
  uint32_t z = (x += 0x9E3779B9u);
  z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
  z = (z ^ (z >> 13)) * 0xC2B2AE35u;
  return z ^ (z >> 16);
}
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void RandomGenerator::Seed(uint32_t seed) {
  // SplitMix advances seed through its reference, so one seed fills the four words with different
  // steps.
  for (uint32_t& v : s_) v = SplitMix(seed);
  // An all-zero state would stay zero, as the update only shifts, rotates and xors.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t RandomGenerator::NextU32() {
  uint32_t result = Rotl(s_[1] * 5, 7) * 9;
  uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 11);
  return result;
}

RandomGenerator& Random::Generator() {
  if (Engine::HasCurrent()) return Engine::Current().random();
  // Outside an engine (a tool, a test's set-up) the draws come from a generator of their own.
  static RandomGenerator detached;
  return detached;
}

void Random::InitState(uint32_t seed) { Generator().Seed(seed); }

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  // The span may not fit an int: from -2147483648 to 2147483647 it is 4294967295.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
  return static_cast<int>(min + static_cast<int64_t>(Generator().NextU32() % span));
}

float Random::Range(float min, float max) { return min + (max - min) * Generator().NextFloatInclusive(); }

float Random::value() { return Generator().NextFloatInclusive(); }

Vector3 Random::insideUnitSphere() {
  for (;;) {
    // Points of the enclosing cube that miss the sphere are redrawn, which keeps the spread even
    // but makes the number of draws vary.
    Vector3 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (v.sqrMagnitude() <= 1.0f) return v;
  }
}

Vector2 Random::insideUnitCircle() {
  for (;;) {
    Vector2 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (v.sqrMagnitude() <= 1.0f) return v;
  }
}

Vector3 Random::onUnitSphere() {
  for (;;) {
    Vector3 v = insideUnitSphere();
    // Points within 0.01 of the centre are redrawn, as they are too short to normalise well.
    if (v.sqrMagnitude() > 1e-4f) return v.normalized();
  }
}

}  // namespace sky
