// The content of the track benchmark, written into a scratch content folder: one environment of eight 20 m
// patches (floor, walls, the patch volume), obstacle prefabs of the real obstacle components, their bullets,
// hit effects and debris, coin groups, power-up pickups, and the gameplay scene with the patch manager, the
// pool, the spawner and the player.
#pragma once

#include <filesystem>

namespace skyvane::bench {

struct TrackSettings {
  float topSpeed = 30.0f;
  float patchLength = 40.0f;
  float zOffset = 20.0f;
  float returnBehindDistance = 30.0f;
  // Obstacles kept live on the track: the spawner's waves plus a dense filler (see TrackBench.cpp).
  int liveObstacles = 40;
  int powerupPercent = 40;
  // The player flies beside the lanes: the track, obstacles and spawner are measured, not the avatar's
  // reactions to being hit (those belong to the player's and the obstacles' own benchmarks).
  float playerX = 2.2f;
};

// Writes everything below `root` (scenes/, prefabs/, resources/).
void WriteTrackContent(const std::filesystem::path& root, const TrackSettings& settings);

// Obstacle templates of the benchmark, for counting what is live.
inline constexpr const char* kObstacleNames[] = {"Pulser",     "Blade",     "Slicker", "SpaceCraft",
                                                 "HoverWall",  "TurbineFan", "LoftyBot1", "LoftyBot2",
                                                 "JumpBot",    "Destructor", "XLiquidBarrel", "Turret", "EMP"};

}  // namespace skyvane::bench
