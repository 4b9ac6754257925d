#include "platform/physics/Gjk.h"

#include <cmath>

namespace sky {

namespace {

constexpr int kMaxIterations = 48;
// Progress below this share of the squared distance means the simplex cannot get closer.
constexpr double kRelativeTolerance = 1e-9;
constexpr double kOverlapSq = 1e-14;

// The simplex works in double precision: corridor boxes hundreds of metres long make the difference of the two
// shapes so thin that single precision cannot tell its faces apart.
struct V3 {
  double x = 0, y = 0, z = 0;
  V3() = default;
  V3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  explicit V3(Vector3 v) : x(v.x), y(v.y), z(v.z) {}
  Vector3 ToFloat() const { return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}; }
  double sqrMagnitude() const { return x * x + y * y + z * z; }
  friend V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend V3 operator-(V3 a) { return {-a.x, -a.y, -a.z}; }
  friend V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
  V3& operator+=(V3 b) {
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
  }
  static double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
};

struct SimplexVertex {
  V3 a, b, w;
};

struct Simplex {
  SimplexVertex v[4];
  double bary[4] = {1, 0, 0, 0};
  int count = 0;

  void Keep1(int i) {
    v[0] = v[i];
    bary[0] = 1.0f;
    count = 1;
  }
  void Keep2(int i, int j, double wi, double wj) {
    SimplexVertex a = v[i], b = v[j];
    v[0] = a;
    v[1] = b;
    bary[0] = wi;
    bary[1] = wj;
    count = 2;
  }
};

V3 SolveSegment(Simplex& s, int i, int j) {
  V3 a = s.v[i].w, b = s.v[j].w;
  V3 ab = b - a;
  double len2 = V3::Dot(ab, ab);
  if (len2 < 1e-30) {
    s.Keep1(i);
    return a;
  }
  double t = -V3::Dot(a, ab) / len2;
  if (t <= 0.0) {
    s.Keep1(i);
    return a;
  }
  if (t >= 1.0) {
    s.Keep1(j);
    return b;
  }
  s.Keep2(i, j, 1.0 - t, t);
  return a + ab * t;
}

// The point of triangle (i, j, k) closest to the origin, by Voronoi regions; the simplex is reduced to the
// feature that holds it.
V3 SolveTriangle(Simplex& s, int i, int j, int k) {
  V3 a = s.v[i].w, b = s.v[j].w, c = s.v[k].w;
  V3 ab = b - a, ac = c - a;
  V3 ap = -a;
  double d1 = V3::Dot(ab, ap), d2 = V3::Dot(ac, ap);
  if (d1 <= 0.0 && d2 <= 0.0) {
    s.Keep1(i);
    return a;
  }
  V3 bp = -b;
  double d3 = V3::Dot(ab, bp), d4 = V3::Dot(ac, bp);
  if (d3 >= 0.0 && d4 <= d3) {
    s.Keep1(j);
    return b;
  }
  double vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
    double t = d1 / (d1 - d3);
    s.Keep2(i, j, 1.0 - t, t);
    return a + ab * t;
  }
  V3 cp = -c;
  double d5 = V3::Dot(ab, cp), d6 = V3::Dot(ac, cp);
  if (d6 >= 0.0 && d5 <= d6) {
    s.Keep1(k);
    return c;
  }
  double vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) {
    double t = d2 / (d2 - d6);
    s.Keep2(i, k, 1.0 - t, t);
    return a + ac * t;
  }
  double va = d3 * d6 - d5 * d4;
  if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) {
    double t = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    s.Keep2(j, k, 1.0 - t, t);
    return b + (c - b) * t;
  }
  double sum = va + vb + vc;
  if (sum <= 1e-30) {
    // A flat (collinear) triangle: the nearest of its edges decides.
    Simplex best = s;
    V3 pBest = SolveSegment(best, i, j);
    const int edges[2][2] = {{i, k}, {j, k}};
    for (const auto& e : edges) {
      Simplex trial = s;
      V3 p = SolveSegment(trial, e[0], e[1]);
      if (p.sqrMagnitude() < pBest.sqrMagnitude()) {
        pBest = p;
        best = trial;
      }
    }
    s = best;
    return pBest;
  }
  double inv = 1.0 / sum;
  double v = vb * inv, w = vc * inv;
  SimplexVertex A = s.v[i], B = s.v[j], C = s.v[k];
  s.v[0] = A;
  s.v[1] = B;
  s.v[2] = C;
  s.bary[0] = 1.0 - v - w;
  s.bary[1] = v;
  s.bary[2] = w;
  s.count = 3;
  return a + ab * v + ac * w;
}

// Returns false when the origin is inside the tetrahedron.
bool SolveTetrahedron(Simplex& s, V3& closest) {
  const int faces[4][4] = {{0, 1, 2, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}, {1, 3, 2, 0}};
  bool found = false;
  double bestSq = 0.0;
  Simplex best;
  for (const auto& f : faces) {
    V3 a = s.v[f[0]].w, b = s.v[f[1]].w, c = s.v[f[2]].w, d = s.v[f[3]].w;
    V3 n = V3::Cross(b - a, c - a);
    double signP = V3::Dot(-a, n);
    double signD = V3::Dot(d - a, n);
    bool outside = signP * signD < 0.0 || std::fabs(signD) < 1e-24;
    if (!outside) continue;
    Simplex trial = s;
    V3 p = SolveTriangle(trial, f[0], f[1], f[2]);
    double sq = p.sqrMagnitude();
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
bool Solve(Simplex& s, V3& closest) {
  switch (s.count) {
    case 1:
      s.bary[0] = 1.0;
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
  const V3 origin(b.shape->center);
  auto support = [&](V3 dir, SimplexVertex& out) {
    Vector3 d = dir.ToFloat();
    out.a = V3(a.Support(d)) - origin;
    out.b = V3(b.Support(-d)) - origin;
    out.w = out.a - out.b;
  };

  GjkOutput result;
  Simplex s;
  V3 dir = V3(b.shape->center) - V3(a.shape->center);
  if (dir.sqrMagnitude() < 1e-24) dir = {1, 0, 0};
  support(dir, s.v[0]);
  s.count = 1;

  V3 v;
  int iter = 0;
  bool converged = false;
  for (; iter < kMaxIterations; ++iter) {
    if (!Solve(s, v)) {
      result.overlap = true;
      result.iterations = iter;
      return result;
    }
    double vv = V3::Dot(v, v);
    if (vv < kOverlapSq) {
      result.overlap = true;
      result.iterations = iter;
      return result;
    }
    SimplexVertex w;
    support(-v, w);
    double vw = V3::Dot(v, w.w);
    if (vv - vw <= kRelativeTolerance * vv) {
      converged = true;
      break;
    }
    bool duplicate = false;
    for (int i = 0; i < s.count; ++i) {
      if ((s.v[i].w - w.w).sqrMagnitude() < 1e-20) duplicate = true;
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
  V3 pa, pb;
  for (int i = 0; i < s.count; ++i) {
    pa += s.v[i].a * s.bary[i];
    pb += s.v[i].b * s.bary[i];
  }
  result.pointA = (pa + origin).ToFloat();
  result.pointB = (pb + origin).ToFloat();
  result.separation = v.ToFloat();
  result.distance = static_cast<float>(std::sqrt(V3::Dot(v, v)));
  result.iterations = iter;
  return result;
}

}  // namespace sky
