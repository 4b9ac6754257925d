/*
 * Measures pairs of placed shapes, treating a sphere or capsule as a point or segment core with a
 * radius around it. ShapeDistance picks a routine by which sides are boxes; that routine measures
 * the gap while the cores are apart and needs another source for the normal once they touch, which
 * for pairs with a box is SatPenetration. CastShape calls ShapeDistance again after each step
 * forward, while ShapesOverlap uses it only for a negligible trail and otherwise runs Gjk on the
 * swept core. Results keep the normal pointing from B towards A, so swapping the arguments means
 * flipping the result.
 */
#include "platform/physics/Narrowphase.h"

#include <algorithm>

#include "platform/physics/Gjk.h"

namespace sky {

namespace {

// Core distances at or below this count as touching, because the difference vector is then too
// short to divide into a dependable normal.
constexpr float kCoreTouch = 1e-6f;
constexpr int kMaxCastIterations = 24;
// A cast stops once A is this close to its target separation.
constexpr float kCastTolerance = 5e-4f;

bool IsRound(const ShapeGeometry& g) { return g.type != ShapeType::Box; }

Vector3 AnyPerpendicular(Vector3 v) {
  Vector3 c = Vector3::Cross(v, Mathf::Abs(v.y) < 0.9f ? Vector3::up() : Vector3::right());
  return c.normalized();
}

// The dot products undo the box's rotation, which holds only while its three axes are unit length
// and mutually perpendicular.
Vector3 ToLocal(const ShapeGeometry& box, Vector3 p) {
  Vector3 d = p - box.center;
  return {Vector3::Dot(d, box.axis[0]), Vector3::Dot(d, box.axis[1]), Vector3::Dot(d, box.axis[2])};
}

// A point inside the box comes back unchanged apart from rounding, so RoundBox reads a near-zero
// separation as a core that touches or enters the box.
Vector3 ClampToBox(const ShapeGeometry& box, Vector3 p) {
  Vector3 l = ToLocal(box, p);
  Vector3 q = box.center;
  for (int i = 0; i < 3; ++i) q += box.axis[i] * Mathf::Clamp(l[i], -box.halfExtents[i], box.halfExtents[i]);
  return q;
}

// Overlap depth along candidate axes; the smallest one separates. The normal points from B towards A.
void SatPenetration(const ShapeGeometry& a, const ShapeGeometry& b, const Vector3* axes, int count,
                    DistanceResult& out) {
  float best = Mathf::Infinity;
  Vector3 bestNormal = Vector3::up();
  for (int i = 0; i < count; ++i) {
    float len2 = axes[i].sqrMagnitude();
    // The cross product of parallel edges is nearly zero and gives no direction. Callers also list
    // face axes, so a usable axis remains.
    if (len2 < 1e-8f) continue;
    Vector3 l = axes[i] / std::sqrt(len2);
    float loA, hiA, loB, hiB;
    a.Project(l, loA, hiA);
    b.Project(l, loB, hiB);
    loA -= a.radius;
    hiA += a.radius;
    loB -= b.radius;
    hiB += b.radius;
    // If A spans 2 to 5 and B spans 0 to 3 along l, pushPositive is 1 and pushNegative is 5, so
    // the depth is 1 and the normal is +l.
    float pushPositive = hiB - loA;  // move A along +l
    float pushNegative = hiA - loB;  // move A along -l
    float depth = std::min(pushPositive, pushNegative);
    // The strict comparison keeps the earlier axis on a tie, so the face axes that callers list
    // first win over edge cross products of equal depth.
    if (depth < best) {
      best = depth;
      bestNormal = pushPositive <= pushNegative ? l : -l;
    }
  }
  out.distance = -best;
  out.normal = bestNormal;
  // A's surface point furthest against the normal. Adding the depth brings pointB level with B's
  // surface: 2 and 3 along l in the example above.
  out.pointA = a.Support(-bestNormal) - bestNormal * a.radius;
  out.pointB = out.pointA + bestNormal * best;
}

DistanceResult RoundRound(const ShapeGeometry& a, const ShapeGeometry& b) {
  float s, t;
  Vector3 ca, cb;
  // Spheres share this path with capsules, which relies on a sphere's p0 and p1 being the same
  // point.
  ClosestSegmentSegment(a.p0, a.p1, b.p0, b.p1, s, t, ca, cb);
  DistanceResult out;
  Vector3 d = ca - cb;
  float len = d.magnitude();
  if (len > kCoreTouch) {
    out.normal = d / len;
  } else {
    Vector3 axisA = a.p1 - a.p0, axisB = b.p1 - b.p0;
    Vector3 n = Vector3::Cross(axisA, axisB);
    if (n.sqrMagnitude() < 1e-12f) n = axisA.sqrMagnitude() > 1e-12f ? AnyPerpendicular(axisA) : Vector3::up();
    n = n.normalized();
    // A cross product may point either way, so the centres decide the sign that makes the normal
    // run from B towards A.
    if (Vector3::Dot(a.center - b.center, n) < 0.0f) n = -n;
    out.normal = n;
    // With the cores counted as touching, the depth is the whole sum of the radii: 0.5 and 0.3
    // give a distance of -0.8.
    len = 0.0f;
  }
  out.distance = len - a.radius - b.radius;
  out.pointA = ca - out.normal * a.radius;
  out.pointB = cb + out.normal * b.radius;
  return out;
}

// The point of segment p + s * u (s in [0, 1], box-local coordinates) nearest a box of half extents e. The
// squared distance is a sum of one convex piecewise quadratic per axis, so it is minimised exactly piece by piece.
float NearestOnSegmentToBox(Vector3 p, Vector3 u, Vector3 e) {
  // Room for both ends plus two face crossings on each of three axes.
  float cuts[8];
  int n = 0;
  cuts[n++] = 0.0f;
  for (int i = 0; i < 3; ++i) {
    // A segment parallel to this pair of faces crosses neither, and the division below would be by
    // zero.
    if (u[i] == 0.0f) continue;
    for (float face : {-e[i], e[i]}) {
      float s = (face - p[i]) / u[i];
      if (s > 0.0f && s < 1.0f) cuts[n++] = s;
    }
  }
  cuts[n++] = 1.0f;
  for (int i = 1; i < n; ++i) {
    for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
  }
  auto squared = [&](float s) {
    float f = 0.0f;
    for (int i = 0; i < 3; ++i) {
      float x = p[i] + s * u[i];
      float g = x > e[i] ? x - e[i] : (x < -e[i] ? -e[i] - x : 0.0f);
      f += g * g;
    }
    return f;
  };
  float bestS = 0.0f, best = squared(0.0f);
  for (int k = 0; k + 1 < n; ++k) {
    float s0 = cuts[k], s1 = cuts[k + 1];
    // Crossings that coincide, as at a box edge, leave an empty piece.
    if (s1 <= s0) continue;
    // No face is crossed inside a piece, so the midpoint tells which side of each face the whole
    // piece lies on.
    float mid = 0.5f * (s0 + s1);
    // On this piece each axis is either outside one face (linear in s) or inside (zero).
    float qa = 0.0f, qb = 0.0f;
    for (int i = 0; i < 3; ++i) {
      float x = p[i] + mid * u[i];
      float a, b;
      if (x > e[i]) {
        a = p[i] - e[i];
        b = u[i];
      } else if (x < -e[i]) {
        a = -p[i] - e[i];
        b = -u[i];
      } else {
        continue;
      }
      qa += b * b;
      qb += 2.0f * a * b;
    }
    // The vertex of the parabola, held within the piece. With p = (-3, 2, 0), u = (6, 0, 0) and
    // half extents of 1, the first piece has qa = 36 and qb = -24, so s = 1/3, where x reaches the
    // face at -1. When qa is zero the distance is constant over the piece and either end will do.
    float s = qa > 0.0f ? Mathf::Clamp(-qb / (2.0f * qa), s0, s1) : (qb > 0.0f ? s0 : s1);
    float f = squared(s);
    if (f < best) {
      best = f;
      bestS = s;
    }
  }
  float f1 = squared(1.0f);
  if (f1 < best) bestS = 1.0f;
  return bestS;
}

// A round shape (point or segment core) against a box.
DistanceResult RoundBox(const ShapeGeometry& a, const ShapeGeometry& box) {
  DistanceResult out;
  Vector3 coreA = a.p0;
  if (a.type == ShapeType::Capsule) {
    Vector3 lp = ToLocal(box, a.p0);
    Vector3 d = a.p1 - a.p0;
    Vector3 lu{Vector3::Dot(d, box.axis[0]), Vector3::Dot(d, box.axis[1]), Vector3::Dot(d, box.axis[2])};
    // Changing to box axes preserves lengths, so the parameter found there applies equally to the
    // world-space segment.
    coreA = a.p0 + d * NearestOnSegmentToBox(lp, lu, box.halfExtents);
  }
  // The box's own closest point gives exact face normals, so tiles side by side agree on their planes.
  Vector3 coreB = ClampToBox(box, coreA);
  Vector3 sep = coreA - coreB;
  float len = sep.magnitude();
  if (len > kCoreTouch) {
    out.normal = sep / len;
    out.distance = len - a.radius;
    out.pointA = coreA - out.normal * a.radius;
    out.pointB = coreB;
    return out;
  }
  // The core touches or enters the box, so the gap gives no normal. Face axes are enough for a
  // point core; a segment also needs its cross products with the box edges.
  Vector3 axes[6] = {box.axis[0], box.axis[1], box.axis[2]};
  int count = 3;
  if (a.type == ShapeType::Capsule) {
    Vector3 seg = a.p1 - a.p0;
    for (int i = 0; i < 3; ++i) axes[count++] = Vector3::Cross(seg, box.axis[i]);
  }
  SatPenetration(a, box, axes, count, out);
  return out;
}

// Two boxes square to the world: per-axis gaps give the answer directly.
DistanceResult AlignedBoxBox(const ShapeGeometry& a, const ShapeGeometry& b) {
  DistanceResult out;
  const Aabb& A = a.aabb;
  const Aabb& B = b.aabb;
  Vector3 sep, pointA;
  bool apart = false;
  for (int i = 0; i < 3; ++i) {
    // On x, A from 3 to 5 and B from 0 to 1 give a gap of +2; if A lay on the lower side the gap
    // would be negative. Axes that overlap must keep a zero in sep, so this relies on Vector3
    // starting at zero. Boxes that just touch are not apart and get depth 0 from SatPenetration.
    if (A.min[i] > B.max[i]) {
      sep[i] = A.min[i] - B.max[i];
      pointA[i] = A.min[i];
      apart = true;
    } else if (B.min[i] > A.max[i]) {
      sep[i] = A.max[i] - B.min[i];
      pointA[i] = A.max[i];
      apart = true;
    } else {
      // There is no gap on this axis, so any shared coordinate is equally close; the middle of the
      // common interval is used.
      pointA[i] = 0.5f * (std::max(A.min[i], B.min[i]) + std::min(A.max[i], B.max[i]));
    }
  }
  if (apart) {
    float len = sep.magnitude();
    out.distance = len;
    out.normal = sep / len;
    out.pointA = pointA;
    out.pointB = pointA - sep;
    return out;
  }
  const Vector3 axes[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};
  SatPenetration(a, b, axes, 3, out);
  return out;
}

DistanceResult BoxBox(const ShapeGeometry& a, const ShapeGeometry& b) {
  if (a.aligned && b.aligned) return AlignedBoxBox(a, b);
  DistanceResult out;
  GjkProxy pa{&a, {}}, pb{&b, {}};
  GjkOutput g = Gjk(pa, pb);
  if (!g.overlap && g.distance > kCoreTouch) {
    out.normal = g.separation / g.distance;
    out.distance = g.distance;
    out.pointA = g.pointA;
    out.pointB = g.pointB;
    return out;
  }
  // Convex boxes that do not intersect can be separated along a face normal of either box or the
  // cross product of an edge from each, which makes 3 + 3 + 9 = 15 candidates.
  Vector3 axes[15];
  int count = 0;
  for (int i = 0; i < 3; ++i) axes[count++] = a.axis[i];
  for (int i = 0; i < 3; ++i) axes[count++] = b.axis[i];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) axes[count++] = Vector3::Cross(a.axis[i], b.axis[j]);
  SatPenetration(a, b, axes, count, out);
  return out;
}

// RoundBox wants the round shape first. When that is B, its answer has the roles exchanged, and
// this puts the points and the normal back in the caller's order.
DistanceResult Flip(DistanceResult r) {
  std::swap(r.pointA, r.pointB);
  r.normal = -r.normal;
  return r;
}

// Solves t * t + 2 * b * t + c = 0, which needs d to be unit length. From (-3, 0, 0) along +x at a
// unit sphere on the origin, b = -3, c = 8 and disc = 1, so the hit is at 3 - 1 = 2.
bool RaySphere(Vector3 center, float radius, Vector3 o, Vector3 d, float maxDistance, float& t) {
  Vector3 m = o - center;
  float b = Vector3::Dot(m, d);
  float c = Vector3::Dot(m, m) - radius * radius;
  if (c <= 0.0f) return false;  // starts inside
  if (b > 0.0f) return false;   // outside and pointing away
  float disc = b * b - c;
  if (disc < 0.0f) return false;
  float hit = -b - std::sqrt(disc);
  if (hit > maxDistance) return false;
  t = std::max(hit, 0.0f);
  return true;
}

}  // namespace

// Finds the closest s on the unbounded second line, derives t from it, and if t falls outside its
// segment, clamps t and solves for s again. Segments of almost no length are handled first as
// points, since the divisions need a nonzero squared length.
void ClosestSegmentSegment(Vector3 p0, Vector3 p1, Vector3 q0, Vector3 q1, float& s, float& t, Vector3& cp,
                           Vector3& cq) {
  Vector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
  float a = Vector3::Dot(d1, d1), e = Vector3::Dot(d2, d2), f = Vector3::Dot(d2, r);
  constexpr float kTiny = 1e-12f;
  if (a <= kTiny && e <= kTiny) {
    s = t = 0.0f;
  } else if (a <= kTiny) {
    s = 0.0f;
    t = Mathf::Clamp01(f / e);
  } else {
    float c = Vector3::Dot(d1, r);
    if (e <= kTiny) {
      t = 0.0f;
      s = Mathf::Clamp01(-c / a);
    } else {
      float b = Vector3::Dot(d1, d2);
      float denom = a * e - b * b;
      // denom shrinks to zero as the segments become parallel, where many pairs are equally close,
      // so s = 0 is taken. Scaling the tolerance by a * e makes the test depend on the angle and
      // not on the lengths.
      s = denom > kTiny * a * e ? Mathf::Clamp01((b * f - c * e) / denom) : 0.0f;
      t = (b * s + f) / e;
      // Once t is fixed at an end, s must be the projection of that end onto the first segment: -c
      // / a for q0, (b - c) / a for q1.
      if (t < 0.0f) {
        t = 0.0f;
        s = Mathf::Clamp01(-c / a);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = Mathf::Clamp01((b - c) / a);
      }
    }
  }
  cp = p0 + d1 * s;
  cq = q0 + d2 * t;
}

DistanceResult ShapeDistance(const ShapeGeometry& a, const ShapeGeometry& b) {
  if (IsRound(a) && IsRound(b)) return RoundRound(a, b);
  if (IsRound(a)) return RoundBox(a, b);
  if (IsRound(b)) return Flip(RoundBox(b, a));
  return BoxBox(a, b);
}

bool ShapesOverlap(const ShapeGeometry& a, Vector3 trailA, const ShapeGeometry& b) {
  if (trailA.sqrMagnitude() < 1e-14f) return ShapeDistance(a, b).distance <= 0.0f;
  GjkProxy pa{&a, trailA}, pb{&b, {}};
  GjkOutput g = Gjk(pa, pb);
  if (g.overlap) return true;
  // Gjk measures between cores, so the radii are compared here; exact contact counts as overlap.
  return g.distance <= a.radius + b.radius;
}

bool RayShape(const ShapeGeometry& g, Vector3 o, Vector3 d, float maxDistance, float& distance,
              Vector3& normal) {
  switch (g.type) {
    case ShapeType::Box: {
      Vector3 lo = ToLocal(g, o);
      Vector3 ld{Vector3::Dot(d, g.axis[0]), Vector3::Dot(d, g.axis[1]), Vector3::Dot(d, g.axis[2])};
      float tMin = -Mathf::Infinity, tMax = Mathf::Infinity;
      int enterAxis = -1;
      float enterSign = 0.0f;
      for (int i = 0; i < 3; ++i) {
        float e = g.halfExtents[i];
        // A ray parallel to this pair of faces either stays between them or misses the box
        // altogether.
        if (Mathf::Abs(ld[i]) < 1e-12f) {
          if (lo[i] < -e || lo[i] > e) return false;
          continue;
        }
        float inv = 1.0f / ld[i];
        float t1 = (-e - lo[i]) * inv, t2 = (e - lo[i]) * inv;
        float sign = -1.0f;  // entering through the -e face
        if (t1 > t2) {
          std::swap(t1, t2);
          sign = 1.0f;
        }
        // The ray is inside the box only after entering all three slabs, so the latest entry gives
        // the hit and its face gives the normal.
        if (t1 > tMin) {
          tMin = t1;
          enterAxis = i;
          enterSign = sign;
        }
        tMax = std::min(tMax, t2);
        if (tMin > tMax) return false;
      }
      // A negative tMin means the ray starts inside the box or the box lies behind it.
      if (enterAxis < 0 || tMin < 0.0f || tMin > maxDistance) return false;
      distance = tMin;
      normal = g.axis[enterAxis] * enterSign;
      return true;
    }
    case ShapeType::Sphere: {
      float t;
      if (!RaySphere(g.center, g.radius, o, d, maxDistance, t)) return false;
      distance = t;
      normal = (o + d * t - g.center).normalized();
      return true;
    }
    case ShapeType::Capsule: {
      Vector3 axis = g.p1 - g.p0;
      Vector3 m = o - g.p0;
      float dd = Vector3::Dot(axis, axis);
      float r2 = g.radius * g.radius;
      // Starting inside: closest point of the segment to the origin is within the radius.
      float s0 = dd > 1e-12f ? Mathf::Clamp01(Vector3::Dot(m, axis) / dd) : 0.0f;
      if ((o - (g.p0 + axis * s0)).sqrMagnitude() <= r2) return false;
      float best = Mathf::Infinity;
      Vector3 bestNormal;
      if (dd > 1e-12f) {
        float nd = Vector3::Dot(d, axis), md = Vector3::Dot(m, axis), mn = Vector3::Dot(m, d);
        // The quadratic for the endless cylinder around the axis, multiplied through by dd so the
        // axis need not be normalised. qa nears zero when the ray runs along the axis, and then
        // only the caps can be hit.
        float qa = dd - nd * nd;
        float qb = dd * mn - nd * md;
        float qc = dd * (Vector3::Dot(m, m) - r2) - md * md;
        if (qa > 1e-12f) {
          float disc = qb * qb - qa * qc;
          if (disc >= 0.0f) {
            float t = (-qb - std::sqrt(disc)) / qa;
            // Position along the axis scaled by its length, so 0 to dd covers the side between the
            // two ends.
            float along = md + t * nd;
            if (t >= 0.0f && along >= 0.0f && along <= dd) {
              best = t;
              Vector3 p = o + d * t;
              bestNormal = (p - (g.p0 + axis * (along / dd))).normalized();
            }
          }
        }
      }
      const Vector3 caps[2] = {g.p0, g.p1};
      // Whole spheres are tested, yet their buried halves do no harm: a ray from outside meets the
      // side or the other part of a sphere first, and the smallest t wins.
      for (Vector3 c : caps) {
        float t;
        if (RaySphere(c, g.radius, o, d, maxDistance, t) && t < best) {
          best = t;
          bestNormal = (o + d * t - c).normalized();
        }
      }
      if (best > maxDistance) return false;
      distance = best;
      normal = bestNormal;
      return true;
    }
  }
  return false;
}

bool CastShape(const ShapeGeometry& a, Vector3 translation, const ShapeGeometry& b, float targetSeparation,
               float maxFraction, CastResult& out) {
  float length = translation.magnitude();
  if (length < 1e-9f) return false;
  const float minClosing = length * 1e-6f;
  float t = 0.0f;
  ShapeGeometry moved = a;
  DistanceResult d;
  for (int iter = 0; iter < kMaxCastIterations; ++iter) {
    d = ShapeDistance(moved, b);
    // How fast the gap along the normal shrinks per unit of t. At or below minClosing, A is
    // sliding past or moving away.
    float closing = -Vector3::Dot(translation, d.normal);
    if (d.distance <= targetSeparation + kCastTolerance) {
      if (closing <= minClosing) {
        if (t == 0.0f) return false;
      }
      out.fraction = t;
      out.normal = d.normal;
      out.point = d.pointB;
      return true;
    }
    if (closing <= minClosing) return false;
    // Both shapes are convex, so the gap cannot close faster than this and the step does not
    // overshoot. With a translation of 10 straight at B, a distance of 4 and a target of 1, t
    // grows by 3 / 10.
    t += (d.distance - targetSeparation) / closing;
    if (t > maxFraction) return false;
    // Placed afresh from the starting pose, so rounding does not build up over the steps.
    moved = a.Translated(translation * t);
  }
  // Running out of iterations is reported as a hit at the t reached; the normal and point come
  // from the last distance test, made before the final step.
  out.fraction = t;
  out.normal = d.normal;
  out.point = d.pointB;
  return true;
}

}  // namespace sky

