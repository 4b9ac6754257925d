/*
 * Turns shape parameters into vertex and triangle lists, then merges placed shapes into one mesh
 * grouped by material. The generators in shapes fill a ShapeMesh through Add, Tri and FlatPolygon.
 * Tri settles the winding from an outward hint, so a generator may list corners in either order
 * but has to know which way is out. MeshData::Append takes a finished shape, bakes a transform
 * into its vertices and shifts its indices, so a shape must be complete before it is appended.
 */
#include "tools/contentbuilder/MeshBuilder.h"

#include <algorithm>
#include <cmath>

namespace skybuild {

namespace {

constexpr float kPi = 3.14159265358979f;

float Radians(float degrees) { return degrees * kPi / 180.0f; }

// A profile point of a lathe with the 2D normal (radial, vertical) its ring of vertices takes.
struct ProfilePoint {
  Vector2 p;  // (radius, y)
  // Need not be unit length: SmoothLathe normalises it after turning it around the axis.
  Vector2 n;
};

Vector3 Around(float radius, float y, float angle) { return {radius * std::cos(angle), y, radius * std::sin(angle)}; }

// Rings of shared vertices around y, one per profile point, joined into bands: smooth both ways.
void SmoothLathe(ShapeMesh& m, const std::vector<ProfilePoint>& profile, int segments) {
  // Lathe calls this once per profile segment on the same mesh, so indices have to start after the
  // vertices already there.
  const uint32_t base = static_cast<uint32_t>(m.positions.size());
  // One vertex more than there are segments: the last sits where the first does, so the texture
  // can run from 0 to 1 without wrapping back. With 20 segments a ring has 21 vertices.
  const int rowSize = segments + 1;
  for (size_t i = 0; i < profile.size(); ++i) {
    for (int j = 0; j <= segments; ++j) {
      float a = 2 * kPi * j / segments;
      Vector3 n{profile[i].n.x * std::cos(a), profile[i].n.y, profile[i].n.x * std::sin(a)};
      // Dividing by profile.size() - 1 needs at least two profile points. Lathe passes two at a
      // time, so v covers 0 to 1 on each of its bands, while a sphere spreads it over the whole
      // profile.
      m.Add(Around(profile[i].p.x, profile[i].p.y, a), n.normalized(),
            {static_cast<float>(j) / segments, static_cast<float>(i) / (profile.size() - 1)});
    }
  }
  for (size_t i = 0; i + 1 < profile.size(); ++i) {
    for (int j = 0; j < segments; ++j) {
      // a and b are neighbours on ring i, c and d lie above them on ring i + 1, and the quad is
      // split along a-d.
      uint32_t a = base + static_cast<uint32_t>(i * rowSize + j), b = a + 1;
      uint32_t c = base + static_cast<uint32_t>((i + 1) * rowSize + j), d = c + 1;
      Vector3 out = (m.normals[a] + m.normals[b] + m.normals[c] + m.normals[d]);
      // Opposing normals can cancel out, which would leave Tri no side to choose; the direction
      // from the origin to the quad stands in then.
      if (out.sqrMagnitude() < 1e-12f) out = m.positions[a] + m.positions[d];
      // Where a ring has shrunk to a point, its two corners coincide and the triangle on that edge
      // would have no area, so it is left out. The other triangle still closes the band, as at the
      // tip of a cone.
      if (m.positions[a] != m.positions[b]) m.Tri(a, b, d, out);
      if (m.positions[c] != m.positions[d]) m.Tri(a, d, c, out);
    }
  }
}

// A flat disc at height y facing up (+1) or down (-1).
void Cap(ShapeMesh& m, float radius, float y, int segments, float facing) {
  // The first corner is not repeated, since FlatPolygon closes the loop itself. The disc gets its
  // own vertices, which keeps the rim sharp against the side.
  std::vector<Vector3> corners;
  for (int j = 0; j < segments; ++j) corners.push_back(Around(radius, y, 2 * kPi * j / segments));
  m.FlatPolygon(corners, {0, facing, 0});
}

// Shoelace sum: positive when the outline runs counter-clockwise with x right and y up. The unit
// square (0,0), (1,0), (1,1), (0,1) sums to 2 and gives 1; listed backwards it gives -1.
float SignedArea(const std::vector<Vector2>& poly) {
  float a = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Vector2& p = poly[i];
    const Vector2& q = poly[(i + 1) % poly.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a * 0.5f;
}

// Twice the signed area of the triangle o, a, b: positive for a left turn at a, zero when the
// three points lie on a line.
float Cross2(Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Tests whether p lies on the same side of all three edges, for either winding. A zero counts for
// neither side, so a point on the border is inside.
bool InTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
  float d1 = Cross2(a, b, p), d2 = Cross2(b, c, p), d3 = Cross2(c, a, p);
  bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

}  // namespace

// Keeps the three vertex arrays the same length; filling one of them directly would break the
// indices that the generators build on.
uint32_t ShapeMesh::Add(Vector3 p, Vector3 n, Vector2 uv) {
  positions.push_back(p);
  normals.push_back(n);
  uvs.push_back(uv);
  return static_cast<uint32_t>(positions.size() - 1);
}

// The hint needs only the right general direction, not unit length. A triangle at right angles to
// it keeps the order it was given.
void ShapeMesh::Tri(uint32_t a, uint32_t b, uint32_t c, Vector3 outward) {
  Vector3 face = Vector3::Cross(positions[b] - positions[a], positions[c] - positions[a]);
  if (Vector3::Dot(face, outward) < 0) std::swap(b, c);
  indices.insert(indices.end(), {a, b, c});
}

void ShapeMesh::FlatPolygon(const std::vector<Vector3>& corners, Vector3 outward) {
  if (corners.size() < 3) return;
  // Newell's method: a robust normal for any planar polygon.
  Vector3 n;
  for (size_t i = 0; i < corners.size(); ++i) {
    const Vector3& p = corners[i];
    const Vector3& q = corners[(i + 1) % corners.size()];
    n.x += (p.y - q.y) * (p.z + q.z);
    n.y += (p.z - q.z) * (p.x + q.x);
    n.z += (p.x - q.x) * (p.y + q.y);
  }
  // Corners that enclose almost no area have no usable normal of their own, so the caller's
  // direction is used.
  n = n.sqrMagnitude() > 1e-20f ? n.normalized() : outward.normalized();
  // Newell's sign follows the corner order, which callers do not have to care about, so the normal
  // is turned to the outward side here.
  if (Vector3::Dot(n, outward) < 0) n = n * -1.0f;
  // Planar texture coordinates on the polygon's two widest axes.
  const bool dropX = std::fabs(n.x) >= std::fabs(n.y) && std::fabs(n.x) >= std::fabs(n.z);
  const bool dropY = !dropX && std::fabs(n.y) >= std::fabs(n.z);
  std::vector<uint32_t> ids;
  for (const Vector3& c : corners) {
    // Coordinates are in model units and are not scaled to 0..1. A face pointing up, normal (0, 1,
    // 0), drops y and takes (x, z).
    Vector2 uv = dropX ? Vector2{c.z, c.y} : dropY ? Vector2{c.x, c.z} : Vector2{c.x, c.y};
    ids.push_back(Add(c, n, uv));
  }
  // A fan from the first corner, which is why the polygon must be convex. Five corners give the
  // triangles 0-1-2, 0-2-3 and 0-3-4.
  for (size_t i = 1; i + 1 < ids.size(); ++i) Tri(ids[0], ids[i], ids[i + 1], n);
}

void MeshData::Append(const ShapeMesh& shape, const Matrix4x4& t, const std::string& material) {
  // Taken before the new vertices go in. A shape's indices count from zero, so after 24 existing
  // vertices its index 0 becomes 24.
  const uint32_t base = static_cast<uint32_t>(positions.size());
  const Matrix4x4 inv = t.inverse();
  // Determinant of the rotation and scale part; it is negative when the transform mirrors an odd
  // number of axes.
  float det = t.at(0, 0) * (t.at(1, 1) * t.at(2, 2) - t.at(1, 2) * t.at(2, 1)) -
              t.at(0, 1) * (t.at(1, 0) * t.at(2, 2) - t.at(1, 2) * t.at(2, 0)) +
              t.at(0, 2) * (t.at(1, 0) * t.at(2, 1) - t.at(1, 1) * t.at(2, 0));
  for (size_t i = 0; i < shape.positions.size(); ++i) {
    positions.push_back(t.MultiplyPoint3x4(shape.positions[i]));
    const Vector3& n = shape.normals[i];
    // Normals go through the inverse transpose so that stretched shapes keep them at right angles.
    Vector3 tn{inv.at(0, 0) * n.x + inv.at(1, 0) * n.y + inv.at(2, 0) * n.z,
               inv.at(0, 1) * n.x + inv.at(1, 1) * n.y + inv.at(2, 1) * n.z,
               inv.at(0, 2) * n.x + inv.at(1, 2) * n.y + inv.at(2, 2) * n.z};
    // Stretching x by 2 turns the normal (0.707, 0.707, 0) into (0.354, 0.707, 0), normalised to
    // (0.447, 0.894, 0). One that comes out almost zero is replaced by the shape's own normal.
    normals.push_back(tn.sqrMagnitude() > 1e-20f ? tn.normalized() : n);
    uvs.push_back(shape.uvs[i]);
  }
  // Shapes that share a material share one triangle list, whatever order they arrive in. The
  // pointer is taken after push_back, which may move the submeshes.
  Submesh* sub = nullptr;
  for (Submesh& s : submeshes)
    if (s.material == material) sub = &s;
  if (!sub) {
    submeshes.push_back({material, {}});
    sub = &submeshes.back();
  }
  for (size_t i = 0; i + 2 < shape.indices.size(); i += 3) {
    uint32_t a = shape.indices[i] + base, b = shape.indices[i + 1] + base, c = shape.indices[i + 2] + base;
    // A mirror turns every triangle inside out; swapping two corners turns it back.
    if (det < 0) std::swap(b, c);
    sub->indices.insert(sub->indices.end(), {a, b, c});
  }
}

void MeshData::Bounds(Vector3& min, Vector3& max) const {
  if (positions.empty()) {
    min = max = Vector3::zero();
    return;
  }
  // Starting from a real vertex instead of zero keeps the origin out of the box when the mesh lies
  // away from it.
  min = max = positions[0];
  for (const Vector3& p : positions) {
    min = Vector3::Min(min, p);
    max = Vector3::Max(max, p);
  }
}

// Cuts off one convex corner at a time until three are left, so a simple outline of n points gives
// up to n - 2 triangles. Reversing touches the working order only; the result still indexes the
// caller's outline.
std::vector<uint32_t> TriangulatePolygon(const std::vector<Vector2>& outline) {
  std::vector<uint32_t> out;
  const size_t n = outline.size();
  if (n < 3) return out;
  std::vector<uint32_t> left(n);
  for (size_t i = 0; i < n; ++i) left[i] = static_cast<uint32_t>(i);
  // Work on a counter-clockwise copy of the order, so an ear is a left turn.
  if (SignedArea(outline) < 0) std::reverse(left.begin(), left.end());
  size_t guard = 0;
  // Each pass either clips one corner or leaves the loop; the guard is a second bound on the work.
  while (left.size() > 3 && guard++ < n * n) {
    bool clipped = false;
    for (size_t i = 0; i < left.size(); ++i) {
      uint32_t ia = left[(i + left.size() - 1) % left.size()], ib = left[i], ic = left[(i + 1) % left.size()];
      Vector2 a = outline[ia], b = outline[ib], c = outline[ic];
      // Reflex corners and corners on a straight line are no ears.
      if (Cross2(a, b, c) <= 1e-9f) continue;
      bool blocked = false;
      // An ear may hold no other remaining point, or the cut would run outside the outline.
      // Touching its border also blocks it, because InTriangle includes the border.
      for (uint32_t k : left) {
        if (k == ia || k == ib || k == ic) continue;
        if (InTriangle(outline[k], a, b, c)) {
          blocked = true;
          break;
        }
      }
      if (blocked) continue;
      out.insert(out.end(), {ia, ib, ic});
      left.erase(left.begin() + static_cast<long>(i));
      clipped = true;
      // The erase has shifted the order, so the search starts again from its beginning.
      break;
    }
    if (!clipped) break;  // not a simple polygon; keep what was clipped so far
  }
  if (left.size() == 3) out.insert(out.end(), {left[0], left[1], left[2]});
  return out;
}

namespace shapes {

ShapeMesh Box(Vector3 size, float bevel) {
  ShapeMesh m;
  Vector3 h = size * 0.5f;
  // At most 90% of the smallest half extent, so that the inset faces keep some width. A box of (1,
  // 2, 0.2) with bevel 0.5 gets 0.09, leaving 0.01 for the inset half depth.
  float b = std::clamp(bevel, 0.0f, std::min({h.x, h.y, h.z}) * 0.9f);
  Vector3 in = h - Vector3{b, b, b};
  // Faces, inset by the bevel on their four sides.
  for (int axis = 0; axis < 3; ++axis) {
    for (int s = -1; s <= 1; s += 2) {
      // u and v are the two axes other than the face's own, so the same code builds all six faces.
      int u = (axis + 1) % 3, v = (axis + 2) % 3;
      std::vector<Vector3> corners;
      const float us[4] = {-1, 1, 1, -1}, vs[4] = {-1, -1, 1, 1};
      for (int k = 0; k < 4; ++k) {
        float c[3];
        c[axis] = s * (&h.x)[axis];
        c[u] = us[k] * (&in.x)[u];
        c[v] = vs[k] * (&in.x)[v];
        corners.push_back({c[0], c[1], c[2]});
      }
      Vector3 out;
      (&out.x)[axis] = static_cast<float>(s);
      m.FlatPolygon(corners, out);
    }
  }
  // Without a bevel the faces already meet, and the strips and corners would have no area.
  if (b <= 0) return m;
  // Edge chamfers: a strip along the third axis joining two faces.
  for (int d = 0; d < 3; ++d) {
    int a = (d + 1) % 3, c = (d + 2) % 3;
    for (int sa = -1; sa <= 1; sa += 2)
      for (int sc = -1; sc <= 1; sc += 2) {
        // Takes coordinates in the order a, c, d and puts them back in x, y, z order, whichever
        // axis the strip runs along.
        auto point = [&](float va, float vc, float vd) {
          float p[3];
          p[a] = va;
          p[c] = vc;
          p[d] = vd;
          return Vector3{p[0], p[1], p[2]};
        };
        float ha = (&h.x)[a], hc = (&h.x)[c], ia = (&in.x)[a], ic = (&in.x)[c], id = (&in.x)[d];
        // The first two corners lie on the border of the inset face across a, the last two on that
        // of the face across c, so the strip closes the gap between them.
        std::vector<Vector3> corners = {point(sa * ha, sc * ic, -id), point(sa * ha, sc * ic, id),
                                        point(sa * ia, sc * hc, id), point(sa * ia, sc * hc, -id)};
        Vector3 out;
        (&out.x)[a] = static_cast<float>(sa);
        (&out.x)[c] = static_cast<float>(sc);
        m.FlatPolygon(corners, out);
      }
  }
  // Corner triangles.
  for (int sx = -1; sx <= 1; sx += 2)
    for (int sy = -1; sy <= 1; sy += 2)
      for (int sz = -1; sz <= 1; sz += 2) {
        // One corner from each of the three faces that meet here. A unit box with bevel 0.1 gets
        // (0.5, 0.4, 0.4), (0.4, 0.5, 0.4) and (0.4, 0.4, 0.5).
        std::vector<Vector3> corners = {{sx * h.x, sy * in.y, sz * in.z},
                                        {sx * in.x, sy * h.y, sz * in.z},
                                        {sx * in.x, sy * in.y, sz * h.z}};
        m.FlatPolygon(corners, {static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sz)});
      }
  return m;
}

// Builds each profile segment as a band with its own vertices and normal, so smooth shading runs
// around the axis while profile points stay creased.
ShapeMesh Lathe(const std::vector<Vector2>& profile, int segments, bool smooth) {
  ShapeMesh m;
  segments = std::max(segments, 3);
  if (profile.size() < 2) return m;
  for (size_t i = 0; i + 1 < profile.size(); ++i) {
    Vector2 p = profile[i], q = profile[i + 1];
    Vector2 d{q.x - p.x, q.y - p.y};
    // A repeated point has no direction, and a segment lying on the axis sweeps out no surface.
    if (d.sqrMagnitude() < 1e-12f || (p.x <= 0 && q.x <= 0)) continue;
    // The profile runs bottom to top, so its outward side is to the right of the direction of travel.
    Vector2 n = Vector2{d.y, -d.x}.normalized();
    if (smooth) {
      SmoothLathe(m, {{p, n}, {q, n}}, segments);
    } else {
      for (int j = 0; j < segments; ++j) {
        float a0 = 2 * kPi * j / segments, a1 = 2 * kPi * (j + 1) / segments, am = (a0 + a1) * 0.5f;
        std::vector<Vector3> corners;
        corners.push_back(Around(p.x, p.y, a0));
        // An end on the axis gives one corner instead of two, which makes the facet a triangle.
        if (p.x > 0) corners.push_back(Around(p.x, p.y, a1));
        corners.push_back(Around(q.x, q.y, a1));
        if (q.x > 0) corners.push_back(Around(q.x, q.y, a0));
        m.FlatPolygon(corners, {n.x * std::cos(am), n.y, n.x * std::sin(am)});
      }
    }
  }
  // A profile that ends exactly on its first point is a closed loop and has no open ends to cap.
  const bool closed = profile.size() > 2 && profile.front().x == profile.back().x &&
                      profile.front().y == profile.back().y;
  if (!closed) {
    if (profile.front().x > 0) Cap(m, profile.front().x, profile.front().y, segments, -1);
    if (profile.back().x > 0) Cap(m, profile.back().x, profile.back().y, segments, 1);
  }
  return m;
}

ShapeMesh Cylinder(float bottom, float top, float height, int segments, float bevel, bool smooth) {
  float hh = height * 0.5f;
  // The limit follows the smaller radius, so a cone with a zero end gets no bevel at all. Radius
  // 0.5, height 1 and bevel 0.05 give the profile (0.45, -0.5), (0.5, -0.45), (0.5, 0.45), (0.45,
  // 0.5).
  float b = std::clamp(bevel, 0.0f, std::min(hh * 0.9f, std::max(std::min(bottom, top), 0.0f) * 0.9f));
  std::vector<Vector2> profile;
  if (b > 0 && bottom > 0) profile.push_back({bottom - b, -hh});
  profile.push_back({bottom, -hh + (bottom > 0 ? b : 0)});
  profile.push_back({top, hh - (top > 0 ? b : 0)});
  if (b > 0 && top > 0) profile.push_back({top - b, hh});
  return Lathe(profile, segments, smooth);
}

ShapeMesh Sphere(float radius, int segments, int rings) {
  ShapeMesh m;
  rings = std::max(rings, 2);
  std::vector<ProfilePoint> profile;
  for (int i = 0; i <= rings; ++i) {
    // Runs from the south pole to the north pole; on a sphere the normal is the direction from the
    // centre.
    float theta = -kPi / 2 + kPi * i / rings;
    Vector2 n{std::cos(theta), std::sin(theta)};
    profile.push_back({{radius * n.x, radius * n.y}, n});
  }
  SmoothLathe(m, profile, std::max(segments, 3));
  return m;
}

ShapeMesh Capsule(float radius, float height, int segments, int rings) {
  ShapeMesh m;
  // Half the length of the straight side. A height below twice the radius gives 0, so the result
  // is a full sphere, taller than asked for.
  float half = std::max(height * 0.5f - radius, 0.0f);
  int capRings = std::max(rings / 2, 2);
  std::vector<ProfilePoint> profile;
  for (int i = 0; i <= capRings; ++i) {
    float theta = -kPi / 2 + (kPi / 2) * i / capRings;
    Vector2 n{std::cos(theta), std::sin(theta)};
    profile.push_back({{radius * n.x, -half + radius * n.y}, n});
  }
  // The equator appears twice, at -half and at +half, with the same sideways normal; the band
  // between the two is the straight side.
  for (int i = 0; i <= capRings; ++i) {
    float theta = (kPi / 2) * i / capRings;
    Vector2 n{std::cos(theta), std::sin(theta)};
    profile.push_back({{radius * n.x, half + radius * n.y}, n});
  }
  SmoothLathe(m, profile, std::max(segments, 3));
  return m;
}

ShapeMesh Torus(float radius, float tube, int segments, int sides, float arcDegrees) {
  ShapeMesh m;
  segments = std::max(segments, 3);
  sides = std::max(sides, 3);
  float arc = Radians(std::clamp(arcDegrees, 1.0f, 360.0f));
  const uint32_t base = static_cast<uint32_t>(m.positions.size());
  // The last ring is built even when it meets the first on a full circle, so the texture has a
  // seam to end on.
  for (int i = 0; i <= segments; ++i) {
    float phi = arc * i / segments;
    Vector3 centre{radius * std::cos(phi), 0, radius * std::sin(phi)};
    for (int j = 0; j <= sides; ++j) {
      float psi = 2 * kPi * j / sides;
      Vector3 n{std::cos(psi) * std::cos(phi), std::sin(psi), std::cos(psi) * std::sin(phi)};
      m.Add(centre + n * tube, n, {static_cast<float>(i) / segments, static_cast<float>(j) / sides});
    }
  }
  const int row = sides + 1;
  for (int i = 0; i < segments; ++i)
    for (int j = 0; j < sides; ++j) {
      uint32_t a = base + i * row + j, b = a + 1, c = a + row, d = c + 1;
      Vector3 out = m.normals[a] + m.normals[d];
      m.Tri(a, b, d, out);
      m.Tri(a, d, c, out);
    }
  if (arcDegrees < 360.0f) {
    // Both ends of a partial ring are closed: the start faces against the direction of turning,
    // the end along it. At phi = 0 the tangent is +z, so the first cap faces -z.
    for (int end = 0; end < 2; ++end) {
      float phi = end == 0 ? 0.0f : arc;
      Vector3 centre{radius * std::cos(phi), 0, radius * std::sin(phi)};
      Vector3 tangent{-std::sin(phi), 0, std::cos(phi)};
      std::vector<Vector3> corners;
      for (int j = 0; j < sides; ++j) {
        float psi = 2 * kPi * j / sides;
        Vector3 n{std::cos(psi) * std::cos(phi), std::sin(psi), std::cos(psi) * std::sin(phi)};
        corners.push_back(centre + n * tube);
      }
      m.FlatPolygon(corners, end == 0 ? tangent * -1.0f : tangent);
    }
  }
  return m;
}

ShapeMesh Prism(const std::vector<Vector2>& outline, float depth) {
  ShapeMesh m;
  if (outline.size() < 3) return m;
  const float hz = depth * 0.5f;
  std::vector<uint32_t> tris = TriangulatePolygon(outline);
  // Both ends use the same triangulation; Tri turns the triangles to suit each normal.
  for (int side = 0; side < 2; ++side) {
    float z = side == 0 ? -hz : hz;
    Vector3 n{0, 0, side == 0 ? -1.0f : 1.0f};
    uint32_t base = static_cast<uint32_t>(m.positions.size());
    for (const Vector2& p : outline) m.Add({p.x, p.y, z}, n, p);
    for (size_t i = 0; i + 2 < tris.size(); i += 3) m.Tri(base + tris[i], base + tris[i + 1], base + tris[i + 2], n);
  }
  const bool ccw = SignedArea(outline) > 0;
  for (size_t i = 0; i < outline.size(); ++i) {
    Vector2 p = outline[i], q = outline[(i + 1) % outline.size()];
    Vector2 d{q.x - p.x, q.y - p.y};
    if (d.sqrMagnitude() < 1e-12f) continue;
    // The outside lies to the right of travel on a counter-clockwise outline and to the left on a
    // clockwise one.
    Vector2 n2 = ccw ? Vector2{d.y, -d.x} : Vector2{-d.y, d.x};
    m.FlatPolygon({{p.x, p.y, -hz}, {q.x, q.y, -hz}, {q.x, q.y, hz}, {p.x, p.y, hz}}, {n2.x, n2.y, 0});
  }
  return m;
}

ShapeMesh Tube(float outer, float inner, float height, int segments) {
  float hh = height * 0.5f;
  inner = std::clamp(inner, 0.0f, outer * 0.98f);
  // The loop runs out along the bottom, up the outside, in along the top and down the inside,
  // which puts every normal outward. Repeating the first point tells Lathe not to add caps across
  // the hole.
  return Lathe({{inner, -hh}, {outer, -hh}, {outer, hh}, {inner, hh}, {inner, -hh}}, segments, true);
}

}  // namespace shapes

}  // namespace skybuild
