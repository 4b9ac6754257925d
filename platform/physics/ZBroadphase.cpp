/*
 * Keeps shape boxes in three lists: moving shapes, long ones, and the rest sorted along z. where_
 * maps each shape to its list and index, and has to be updated whenever an entry shifts. Adding or
 * moving a short box may leave the sorted list out of order until Sort runs, and LowerBound relies
 * on that order.
 */
#include "platform/physics/ZBroadphase.h"

#include <algorithm>

namespace sky {

// Adding a shape that is already listed takes the old entry out first, so it is never held twice.
// Negative ids are ignored.
void ZBroadphase::Add(int32_t shape, const Aabb& box, Kind kind) {
  if (shape < 0) return;
  if (shape >= (int32_t)where_.size()) {
    where_.resize(shape + 1);
    kinds_.resize(shape + 1, Kind::Static);
  }
  if (where_[shape].list != kNone) Unplace(shape);
  kinds_[shape] = kind;
  Place(shape, box, kind);
}

void ZBroadphase::Remove(int32_t shape) {
  if (!Contains(shape)) return;
  Unplace(shape);
}

// Overwrites the box in place while the shape stays in its list. Only a box that crosses
// kLongLength changes lists, using the kind remembered from Add.
void ZBroadphase::Move(int32_t shape, const Aabb& box) {
  if (!Contains(shape)) return;
  Where w = where_[shape];
  bool isLong = box.max.z - box.min.z > kLongLength;
  if (w.list == kMoving || (w.list == kLong && isLong)) {
    ListOf(w.list)[w.index].box = box;
    return;
  }
  if (w.list == kSorted && !isLong) {
    sorted_[w.index].box = box;
    maxLength_ = std::max(maxLength_, box.max.z - box.min.z);
    ++unsortedCount_;
    return;
  }
  Unplace(shape);
  Place(shape, box, kinds_[shape]);
}

void ZBroadphase::Place(int32_t shape, const Aabb& box, Kind kind) {
  int8_t list = kind == Kind::Moving ? kMoving : (box.max.z - box.min.z > kLongLength ? kLong : kSorted);
  std::vector<Entry>& v = ListOf(list);
  where_[shape] = {list, (int32_t)v.size()};
  v.push_back({box, shape});
  if (list == kSorted) {
    maxLength_ = std::max(maxLength_, box.max.z - box.min.z);
    ++unsortedCount_;
  }
}

// Leaves maxLength_ and unsortedCount_ alone: the first stays an upper bound, and Sort resets
// both. where_ is cleared last because, when the removed entry is the final one, the swap branch
// writes to its own slot.
void ZBroadphase::Unplace(int32_t shape) {
  Where w = where_[shape];
  std::vector<Entry>& v = ListOf(w.list);
  if (w.list == kSorted) {
    // Keep the order: shift the tail down.
    v.erase(v.begin() + w.index);
    for (size_t i = w.index; i < v.size(); ++i) where_[v[i].shape].index = (int32_t)i;
  } else {
    // The short lists are scanned whole: swap-remove.
    v[w.index] = v.back();
    where_[v[w.index].shape].index = w.index;
    v.pop_back();
  }
  where_[shape] = {};
}

// unsortedCount_ counts changes, not distinct entries, so one shape moved twice counts as two; it
// only picks the method.
void ZBroadphase::Sort() {
  if (unsortedCount_ == 0) return;
  if (unsortedCount_ > 32) {
    std::sort(sorted_.begin(), sorted_.end(), Less);
  } else {
    // Few entries moved: the array is nearly in order, and insertion sort fixes it in one pass.
    for (size_t i = 1; i < sorted_.size(); ++i) {
      if (!Less(sorted_[i], sorted_[i - 1])) continue;
      Entry e = sorted_[i];
      size_t j = i;
      while (j > 0 && Less(e, sorted_[j - 1])) {
        sorted_[j] = sorted_[j - 1];
        --j;
      }
      sorted_[j] = e;
    }
  }
  // Sorting moves entries without touching where_, so the indices are rebuilt here, and the
  // maximum length can shrink again.
  maxLength_ = 0.0f;
  for (size_t i = 0; i < sorted_.size(); ++i) {
    where_[sorted_[i].shape].index = (int32_t)i;
    maxLength_ = std::max(maxLength_, sorted_[i].box.max.z - sorted_[i].box.min.z);
  }
  unsortedCount_ = 0;
}

// Gives the first entry whose min.z is at least z, or the list size if there is none. For 0, 2, 2,
// 5 and z = 2 it returns 1.
size_t ZBroadphase::LowerBound(float z) const {
  size_t lo = 0, hi = sorted_.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (sorted_[mid].box.min.z < z)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Takes the reciprocal of the ray direction. An origin inside the box gives t = 0 with axis -1 and
// leaves the sign unset; hit has meaning only when this returns true.
bool ZBroadphase::RaySlab(const Aabb& box, Vector3 o, Vector3 inv, float maxT, SlabHit& hit) {
  float tMin = 0.0f, tMax = maxT;
  hit.axis = -1;
  for (int i = 0; i < 3; ++i) {
    // The ray runs parallel to these faces. Multiplying would give NaN for an origin exactly on a
    // face, so a plain range test decides.
    if (Mathf::Abs(inv[i]) == Mathf::Infinity) {
      if (o[i] < box.min[i] || o[i] > box.max[i]) return false;
      continue;
    }
    // For a slab from 2 to 4, origin 0 and inv 1 give 2 and 4, entering the low face. Origin 6 and
    // inv -1 give 4 and 2, which are swapped, and the sign turns to the high face.
    float t1 = (box.min[i] - o[i]) * inv[i];
    float t2 = (box.max[i] - o[i]) * inv[i];
    float sign = -1.0f;  // entering through the low face
    if (t1 > t2) {
      std::swap(t1, t2);
      sign = 1.0f;
    }
    if (t1 > tMin) {
      tMin = t1;
      hit.axis = i;
      hit.sign = sign;
    }
    tMax = std::min(tMax, t2);
    if (tMin > tMax) return false;
  }
  hit.t = tMin;
  return true;
}

}  // namespace sky
