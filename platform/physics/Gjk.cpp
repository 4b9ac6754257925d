#include "platform/physics/Gjk.h"

namespace sky {

namespace {

constexpr int kMaxIterations = 32;
// Progress below this share of the squared distance means the simplex cannot get closer.
constexpr float kRelativeTolerance = 1e-5f;
constexpr float kOverlapSq = 1e-12f;

struct SimplexVertex {
  Vector3 a, b, w;
};

struct Simplex {
  SimplexVertex v[4];
  float bary[4] = {1, 0, 0, 0};
  int count = 0;

  void Keep1(int i) {
    v[0] = v[i];
    bary[0] = 1.0f;
    count = 1;
  }
  void Keep2(int i, int j, float wi, float wj) {
    SimplexVertex a = v[i], b = v[j];
    v[0] = a;
    v[1] = b;
    bary[0] = wi;
    bary[1] = wj;
    count = 2;
  }
};

Vector3 SolveSegment(Simplex& s, int i, int j) {
  Vector3 a = s.v[i].w, b = s.v[j].w;
  Vector3 ab = b - a;
  float len2 = Vector3::Dot(ab, ab);
  if (len2 < 1e-20f) {
    s.Keep1(i);
    return a;
  }
  float t = -Vector3::Dot(a, ab) / len2;
  if (t <= 0.0f) {
    s.Keep1(i);
    return a;
  }
  if (t >= 1.0f) {
    s.Keep1(j);
    return b;
  }
  s.Keep2(i, j, 1.0f - t, t);
  return a + ab * t;
}

// The point of triangle (i, j, k) closest to the origin, by Voronoi regions; the simplex is reduced to the
// feature that holds it.
Vector3 SolveTriangle(Simplex& s, int i, int j, int k) {
  Vector3 a = s.v[i].w, b = s.v[j].w, c = s.v[k].w;
  Vector3 ab = b - a, ac = c - a;
  Vector3 ap = -a;
  float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
  if (d1 <= 0.0f && d2 <= 0.0f) {
    s.Keep1(i);
    return a;
  }
  Vector3 bp = -b;
  float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
  if (d3 >= 0.0f && d4 <= d3) {
    s.Keep1(j);
    return b;
  }
  float vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
    float t = d1 / (d1 - d3);
    s.Keep2(i, j, 1.0f - t, t);
    return a + ab * t;
  }
  Vector3 cp = -c;
  float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
  if (d6 >= 0.0f && d5 <= d6) {
    s.Keep1(k);
    return c;
  }
  float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
    float t = d2 / (d2 - d6);
    s.Keep2(i, k, 1.0f - t, t);
    return a + ac * t;
  }
  float va = d3 * d6 - d5 * d4;
  if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
    float t = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    s.Keep2(j, k, 1.0f - t, t);
    return b + (c - b) * t;
  }
  float sum = va + vb + vc;
  if (sum <= 1e-20f) {
    // A flat (collinear) triangle: the nearest of its edges decides.
    Simplex best = s;
    Vector3 pBest = SolveSegment(best, i, j);
    const int edges[2][2] = {{i, k}, {j, k}};
    for (const auto& e : edges) {
      Simplex trial = s;
      Vector3 p = SolveSegment(trial, e[0], e[1]);
      if (p.sqrMagnitude() < pBest.sqrMagnitude()) {
        pBest = p;
        best = trial;
      }
    }
    s = best;
    return pBest;
  }
  float inv = 1.0f / sum;
  float v = vb * inv, w = vc * inv;
  SimplexVertex A = s.v[i], B = s.v[j], C = s.v[k];
  s.v[0] = A;
  s.v[1] = B;
  s.v[2] = C;
  s.bary[0] = 1.0f - v - w;
  s.bary[1] = v;
  s.bary[2] = w;
  s.count = 3;
  return a + ab * v + ac * w;
}

// Returns false when the origin is inside the tetrahedron.
bool SolveTetrahedron(Simplex& s, Vector3& closest) {
  const int faces[4][4] = {{0, 1, 2, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}, {1, 3, 2, 0}};
  bool found = false;
  float bestSq = 0.0f;
  Simplex best;
  for (const auto& f : faces) {
    Vector3 a = s.v[f[0]].w, b = s.v[f[1]].w, c = s.v[f[2]].w, d = s.v[f[3]].w;
    Vector3 n = Vector3::Cross(b - a, c - a);
    float signP = Vector3::Dot(-a, n);
    float signD = Vector3::Dot(d - a, n);
    bool outside = signP * signD < 0.0f || Mathf::Abs(signD) < 1e-12f;
    if (!outside) continue;
    Simplex trial = s;
    Vector3 p = SolveTriangle(trial, f[0], f[1], f[2]);
    float sq = p.sqrMagnitude();
    if (!found || sq < bestSq) {
      found = true;
      bestSq = sq;
      best = trial;
      closest = p;
    }
  }
  if (!found) return false;
  s = best;
  return true;
}

// Reduces the simplex to the feature nearest the origin; false when the origin is enclosed.
bool Solve(Simplex& s, Vector3& closest) {
  switch (s.count) {
    case 1:
      s.bary[0] = 1.0f;
      closest = s.v[0].w;
      return true;
    case 2:
      closest = SolveSegment(s, 0, 1);
      return true;
    case 3:
      closest = SolveTriangle(s, 0, 1, 2);
      return true;
    default:
      return SolveTetrahedron(s, closest);
  }
}

}  // namespace

GjkOutput Gjk(const GjkProxy& a, const GjkProxy& b) {
  // Work relative to B's centre: the corridor runs far along z, and differences of large coordinates lose
  // the millimetres that contacts are made of.
  const Vector3 origin = b.shape->center;
  auto support = [&](Vector3 dir, SimplexVertex& out) {
    out.a = a.Support(dir) - origin;
    out.b = b.Support(-dir) - origin;
    out.w = out.a - out.b;
  };

  GjkOutput result;
  Simplex s;
  Vector3 dir = b.shape->center - a.shape->center;
  if (dir.sqrMagnitude() < 1e-12f) dir = Vector3::right();
  support(dir, s.v[0]);
  s.count = 1;

  Vector3 v;
  int iter = 0;
  bool converged = false;
  for (; iter < kMaxIterations; ++iter) {
    if (!Solve(s, v)) {
      result.overlap = true;
      result.iterations = iter;
      return result;
    }
    float vv = Vector3::Dot(v, v);
    if (vv < kOverlapSq) {
      result.overlap = true;
      result.iterations = iter;
      return result;
    }
    SimplexVertex w;
    support(-v, w);
    float vw = Vector3::Dot(v, w.w);
    if (vv - vw <= kRelativeTolerance * vv) {
      converged = true;
      break;
    }
    bool duplicate = false;
    for (int i = 0; i < s.count; ++i) {
      if ((s.v[i].w - w.w).sqrMagnitude() < 1e-14f) duplicate = true;
    }
    if (duplicate) {
      converged = true;
      break;
    }
    s.v[s.count++] = w;
  }
  if (!converged && !Solve(s, v)) {
    result.overlap = true;
    result.iterations = iter;
    return result;
  }
  Vector3 pa, pb;
  for (int i = 0; i < s.count; ++i) {
    pa += s.v[i].a * s.bary[i];
    pb += s.v[i].b * s.bary[i];
  }
  result.pointA = pa + origin;
  result.pointB = pb + origin;
  result.separation = v;
  result.distance = v.magnitude();
  result.iterations = iter;
  return result;
}

}  // namespace sky
