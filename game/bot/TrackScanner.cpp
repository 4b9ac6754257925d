#include "game/bot/TrackScanner.h"

#include <algorithm>
#include <cmath>

#include "game/obstacles/BaseObstacle.h"
#include "platform/physics/Collider.h"

namespace skyvane::bot {

namespace {
constexpr const char* kObstaclesTag = "Obstacles";
constexpr const char* kCollectibleTag = "Collectible";
constexpr const char* kPowerupTag = "Powerup";
// The look starts a little behind the avatar's centre, so what flies beside it still counts.
constexpr float kLookBehind = 1.5f;
constexpr float kLookHalfWidth = 4.0f;
constexpr float kLookHalfHeight = 4.0f;
// A velocity above this between two looks is a pooled object handed out again somewhere else, not motion.
constexpr float kMaxTrackedSpeed = 40.0f;
// Walls, floors and ceilings run along the corridor; anything shorter is furniture the hazards cover.
constexpr float kMinWallLength = 3.0f;
}  // namespace

TrackScanner::TrackScanner() {
  overlaps_.reserve(256);
  seen_.reserve(256);
  previous_.reserve(256);
  current_.reserve(256);
  rayHits_.reserve(32);
}

void TrackScanner::Reset() {
  previous_.clear();
  current_.clear();
  seen_.clear();
  lastTime_ = -1.0;
}

bool TrackScanner::BelongsTo(const sky::Collider* collider, const sky::GameObject* player) {
  for (const sky::Transform* t = collider->transform(); t; t = t->parent()) {
    if (t->gameObject() == player) return true;
  }
  return false;
}

bool TrackScanner::Classify(const sky::Collider* collider, SeenKind& kind) {
  sky::GameObject* go = collider->gameObject();
  if (go->CompareTag(kCollectibleTag)) {
    kind = SeenKind::Coin;
    return true;
  }
  if (go->CompareTag(kPowerupTag)) {
    kind = SeenKind::Pickup;
    return true;
  }
  if (go->CompareTag(kObstaclesTag)) {
    kind = SeenKind::Hazard;
    return true;
  }
  // A solid part of an obstacle stops the avatar even where it is not tagged for hits.
  if (!collider->isTrigger() && go->GetComponentInParent<BaseObstacle>()) {
    kind = SeenKind::Hazard;
    return true;
  }
  return false;
}

void TrackScanner::Scan(sky::GameObject* player, float lookAhead, double now) {
  seen_.clear();
  current_.clear();
  if (!player) return;

  // The player's body collider: the first solid one on its root (triggers there serve contacts).
  sky::Collider* own = nullptr;
  for (size_t i = 0; i < player->componentCount(); ++i) {
    auto* c = dynamic_cast<sky::Collider*>(player->componentAt(i));
    if (!c || !c->isActiveAndEnabled()) continue;
    if (!own || (own->isTrigger() && !c->isTrigger())) own = c;
  }
  if (own) {
    const sky::Bounds b = own->bounds();
    playerCentre_ = b.center;
    if (b.extents.sqrMagnitude() > 0.0f) playerHalfSize_ = b.extents;
  } else {
    playerCentre_ = player->transform()->position();
  }

  // The world is as the last physics step left it: a pooled object handed out since shows up one step later,
  // which at the distance the spawner places them changes nothing, and syncing every collider each frame
  // would cost more than the whole look.
  const float length = lookAhead + kLookBehind;
  const sky::Vector3 centre{playerCentre_.x, playerCentre_.y, playerCentre_.z - kLookBehind + 0.5f * length};
  sky::Physics::OverlapBox(centre, {kLookHalfWidth, kLookHalfHeight, 0.5f * length}, overlaps_,
                           sky::Quaternion::identity(), sky::Physics::AllLayers,
                           sky::QueryTriggerInteraction::Collide);

  const double dt = lastTime_ >= 0.0 ? now - lastTime_ : 0.0;
  for (sky::Collider* collider : overlaps_) {
    SeenKind kind;
    if (!Classify(collider, kind) || BelongsTo(collider, player)) continue;
    SeenObject o;
    o.kind = kind;
    o.bounds = collider->bounds();
    const uint64_t id = collider->GetInstanceID();
    if (dt > 1e-6) {
      for (const Track& t : previous_) {
        if (t.id != id) continue;
        const sky::Vector3 v = (o.bounds.center - t.centre) / static_cast<float>(dt);
        if (v.magnitude() < kMaxTrackedSpeed) o.velocity = v;
        break;
      }
    }
    seen_.push_back(o);
    current_.push_back({id, o.bounds.center});
  }
  // A paused frame keeps the old look, so the next real step still has something to compare with.
  if (dt > 1e-6 || lastTime_ < 0.0) {
    std::swap(previous_, current_);
    lastTime_ = now;
  }
}

TrackScanner::Walls TrackScanner::FindWalls(sky::GameObject* player, float reach) {
  Walls walls;
  if (!player) return walls;
  auto nearest = [&](sky::Vector3 dir, float& at) {
    sky::Physics::RaycastAll(playerCentre_, dir, rayHits_, reach, sky::Physics::AllLayers,
                             sky::QueryTriggerInteraction::Ignore);
    for (const sky::RaycastHit& hit : rayHits_) {
      if (!hit.collider || BelongsTo(hit.collider, player)) continue;
      if (hit.collider->gameObject()->GetComponentInParent<BaseObstacle>()) continue;
      if (hit.collider->bounds().size().z < kMinWallLength) continue;
      at = dir.x != 0.0f ? hit.point.x : hit.point.y;
      return true;
    }
    return false;
  };
  walls.hasLeft = nearest({-1, 0, 0}, walls.left);
  walls.hasRight = nearest({1, 0, 0}, walls.right);
  walls.hasFloor = nearest({0, -1, 0}, walls.floor);
  walls.hasCeiling = nearest({0, 1, 0}, walls.ceiling);
  return walls;
}

}  // namespace skyvane::bot
