// The broadphase of a long corridor: shapes that stand still are kept sorted by the low z of their boxes, so a
// query looks only at the slice of corridor it spans. Shapes on bodies, and shapes longer than a stretch of
// corridor, sit in short lists that every query scans.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/physics/ShapeGeometry.h"

namespace sky {

class ZBroadphase {
 public:
  enum class Kind : uint8_t { Static = 0, Moving = 1 };

  struct Entry {
    Aabb box;
    int32_t shape = -1;
  };

  // Where a ray enters an entry's (grown) box: the distance and the face it crosses (axis -1: it starts inside).
  struct SlabHit {
    float t = 0.0f;
    int axis = -1;
    float sign = 0.0f;
  };

  void Add(int32_t shape, const Aabb& box, Kind kind);
  void Remove(int32_t shape);
  void Move(int32_t shape, const Aabb& box);
  bool Contains(int32_t shape) const {
    return shape >= 0 && shape < (int32_t)where_.size() && where_[shape].list >= 0;
  }
  bool IsMoving(int32_t shape) const { return Contains(shape) && where_[shape].list == kMoving; }
  // Restores the order after adds and moves; queries need it.
  void Sort();

  // Calls f(shape) for every entry whose box overlaps `box`: sorted statics in z order, then long statics, then
  // moving shapes when asked for.
  template <class F>
  void Query(const Aabb& box, bool includeMoving, F&& f) const;

  // Calls f(shape, grownBox, slabHit) for entries the ray segment origin + dir * [0, maxT] may hit, nearest
  // slice first. f returns the new maxT (the distance of the nearest hit so far), which prunes the rest.
  template <class F>
  void QueryRay(Vector3 origin, Vector3 dir, float maxT, Vector3 inflate, F&& f) const;

  const std::vector<Entry>& sorted() const { return sorted_; }
  const std::vector<Entry>& moving() const { return moving_; }
  size_t size() const { return sorted_.size() + long_.size() + moving_.size(); }

  // Shapes longer than this along z do not take part in the sorted slice search.
  static constexpr float kLongLength = 64.0f;

 private:
  enum List : int8_t { kNone = -1, kSorted = 0, kLong = 1, kMoving = 2 };
  struct Where {
    int8_t list = kNone;
    int32_t index = -1;
  };

  std::vector<Entry>& ListOf(int8_t list) { return list == kSorted ? sorted_ : (list == kLong ? long_ : moving_); }
  void Place(int32_t shape, const Aabb& box, Kind kind);
  void Unplace(int32_t shape);
  size_t LowerBound(float z) const;
  static bool Less(const Entry& a, const Entry& b) {
    return a.box.min.z < b.box.min.z || (a.box.min.z == b.box.min.z && a.shape < b.shape);
  }
  static bool RaySlab(const Aabb& box, Vector3 origin, Vector3 invDir, float maxT, SlabHit& hit);

  std::vector<Entry> sorted_;
  std::vector<Entry> long_;
  std::vector<Entry> moving_;
  std::vector<Where> where_;
  std::vector<Kind> kinds_;
  float maxLength_ = 0.0f;
  int32_t unsortedCount_ = 0;
};

template <class F>
void ZBroadphase::Query(const Aabb& box, bool includeMoving, F&& f) const {
  size_t i = LowerBound(box.min.z - maxLength_);
  for (size_t n = sorted_.size(); i < n; ++i) {
    const Entry& e = sorted_[i];
    if (e.box.min.z > box.max.z) break;
    if (e.box.Overlaps(box)) f(e.shape);
  }
  for (const Entry& e : long_) {
    if (e.box.Overlaps(box)) f(e.shape);
  }
  if (includeMoving) {
    for (const Entry& e : moving_) {
      if (e.box.Overlaps(box)) f(e.shape);
    }
  }
}

template <class F>
void ZBroadphase::QueryRay(Vector3 origin, Vector3 dir, float maxT, Vector3 inflate, F&& f) const {
  Vector3 inv{dir.x != 0.0f ? 1.0f / dir.x : Mathf::Infinity, dir.y != 0.0f ? 1.0f / dir.y : Mathf::Infinity,
              dir.z != 0.0f ? 1.0f / dir.z : Mathf::Infinity};
  auto visit = [&](const Entry& e) {
    Aabb b = e.box.Expanded(inflate);
    SlabHit hit;
    if (RaySlab(b, origin, inv, maxT, hit)) maxT = f(e.shape, b, hit);
  };
  for (const Entry& e : long_) visit(e);
  for (const Entry& e : moving_) visit(e);
  if (sorted_.empty()) return;
  // Walk the slice in the ray's z direction, so the first hits found cut the walk short.
  float z0 = origin.z;
  if (dir.z >= 0.0f) {
    size_t i = LowerBound(z0 - inflate.z - maxLength_);
    for (size_t n = sorted_.size(); i < n; ++i) {
      const Entry& e = sorted_[i];
      if (e.box.min.z - inflate.z > z0 + dir.z * maxT) break;
      visit(e);
    }
  } else {
    size_t end = LowerBound(z0 + inflate.z);
    // Entries that start at or beyond the origin's z may still begin exactly there.
    while (end < sorted_.size() && sorted_[end].box.min.z - inflate.z <= z0) ++end;
    for (size_t i = end; i-- > 0;) {
      const Entry& e = sorted_[i];
      if (e.box.min.z + maxLength_ + inflate.z < z0 + dir.z * maxT) break;
      visit(e);
    }
  }
}

}  // namespace sky
