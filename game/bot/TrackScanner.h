// What the bot sees of the corridor: one box query over the stretch ahead of the avatar finds the hazards
// (anything that belongs to an obstacle), the coins and the power-up pickups, with each one's velocity
// estimated from the previous look; rays to the sides, up and down find the corridor's walls, floor and
// ceiling. It reads only the physics world, the way a player reads the screen.
#pragma once

#include <cstdint>
#include <vector>

#include "game/bot/LanePlanner.h"
#include "platform/core/Core.h"
#include "platform/physics/Physics.h"

namespace sky {
class Collider;
}

namespace skyvane::bot {

class TrackScanner {
 public:
  TrackScanner();

  // Looks from the avatar `player` (its root object) over `lookAhead` metres. `now` is game time, for the
  // velocity estimates.
  void Scan(sky::GameObject* player, float lookAhead, double now);
  // Forgets the previous look (a new run, or a jump in time).
  void Reset();

  const std::vector<SeenObject>& seen() const { return seen_; }
  // The avatar's collider centre and half size, as the physics world has them.
  sky::Vector3 playerCentre() const { return playerCentre_; }
  sky::Vector3 playerHalfSize() const { return playerHalfSize_; }

  // Corridor limits found by the last look toward each side; false where nothing long enough was there.
  struct Walls {
    float left = 0, right = 0, floor = 0, ceiling = 0;
    bool hasLeft = false, hasRight = false, hasFloor = false, hasCeiling = false;
  };
  Walls FindWalls(sky::GameObject* player, float reach);

  // Whether a collider is part of `player` (its effects and volumes ride on it).
  static bool BelongsTo(const sky::Collider* collider, const sky::GameObject* player);
  // What a collider is to the bot; false for what it ignores (patch volumes, avoid volumes, walls).
  static bool Classify(const sky::Collider* collider, SeenKind& kind);

 private:
  struct Track {
    uint64_t id;
    sky::Vector3 centre;
  };

  std::vector<sky::Collider*> overlaps_;
  std::vector<sky::RaycastHit> rayHits_;
  std::vector<SeenObject> seen_;
  std::vector<Track> previous_;
  std::vector<Track> current_;
  double lastTime_ = -1.0;
  sky::Vector3 playerCentre_;
  sky::Vector3 playerHalfSize_{0.25f, 0.5f, 0.25f};
};

}  // namespace skyvane::bot
