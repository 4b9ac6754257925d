#include "bench/physics/CorridorScene.h"

namespace sky::bench {

CorridorScene CorridorScene::Make() {
  CorridorScene s;
  const int tiles = 500;
  for (int i = 0; i < tiles; ++i) {
    float z = i + 0.5f;
    s.boxes.push_back({{0, -0.5f, z}, {2, 0.5f, 0.5f}});    // floor, top at y = 0
    s.boxes.push_back({{0, 4.5f, z}, {2, 0.5f, 0.5f}});     // ceiling
    s.boxes.push_back({{-2.5f, 2, z}, {0.5f, 2, 0.5f}});    // left wall, face at x = -2
    s.boxes.push_back({{2.5f, 2, z}, {0.5f, 2, 0.5f}});     // right wall
  }
  s.solidCount = static_cast<int>(s.boxes.size());
  for (int i = 0; i < 50; ++i) s.boxes.push_back({{0, 2, 8.0f + i * 9.8f}, {2, 2, 0.025f}, true});
  s.lapEnd = tiles - 10.0f;
  s.capsuleStart = {0, kCapsuleHeight * 0.5f + 0.005f, kLapStart};

  // Rays spread across the corridor ahead (like a shot), some sideways and some down at the floor.
  uint64_t state = 12345;
  auto next = [&state]() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<float>((state >> 40) & 0xFFFFFF) / 16777216.0f;
  };
  for (int i = 0; i < 100; ++i) {
    Vector3 offset{next() * 3 - 1.5f, next() * 2 - 0.5f, 0.6f};
    Vector3 dir;
    if (i % 10 == 0)
      dir = Vector3{next() > 0.5f ? 1.0f : -1.0f, 0.1f, 0.3f}.normalized();
    else if (i % 10 == 1)
      dir = Vector3{0.05f, -1, 0.4f}.normalized();
    else
      dir = Vector3{next() * 0.2f - 0.1f, next() * 0.2f - 0.1f, 1}.normalized();
    s.rays.push_back({offset, dir, 5.0f + next() * 45.0f});
  }
  for (int i = 0; i < 100; ++i) {
    Vector3 offset{next() * 2.4f - 1.2f, next() * 1.5f, 1.0f};
    Vector3 dir = i % 4 == 0 ? Vector3{next() > 0.5f ? 1.0f : -1.0f, 0, 0} : Vector3::forward();
    s.boxCasts.push_back({offset, dir, 0.25f + next() * 6.0f});
  }
  return s;
}

Vector3 CorridorScene::Origin(Vector3 capsule, Vector3 offset, float margin) {
  Vector3 p = capsule + offset;
  p.x = Mathf::Clamp(p.x, -2.0f + margin, 2.0f - margin);
  p.y = Mathf::Clamp(p.y, margin, 4.0f - margin);
  return p;
}

float CorridorScene::SteerAt(int64_t step) {
  // Drifts across the corridor and into each wall now and then.
  return std::sin(static_cast<float>(step) * 0.03f) * 4.0f;
}

}  // namespace sky::bench
