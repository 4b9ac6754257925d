#include "platform/render/Primitives.h"

#include <map>
#include <string>

namespace sky::Primitives {

namespace {

struct Builder {
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<uint32_t> idx;

  uint32_t Add(Vector3 p, Vector3 normal, Vector2 t) {
    v.push_back(p);
    n.push_back(normal);
    uv.push_back(t);
    return static_cast<uint32_t>(v.size() - 1);
  }
  // Two triangles from four corners listed clockwise as seen from the front.
  void QuadCw(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    idx.insert(idx.end(), {a, b, c, a, c, d});
  }
  MeshPtr Finish(const char* name) {
    auto m = std::make_shared<Mesh>();
    m->set_name(name);
    m->SetVertices(std::move(v));
    m->SetNormals(std::move(n));
    m->SetUVs(std::move(uv));
    m->SetTriangles(idx, 0);
    return m;
  }
};

// A grid of (cols+1) x (rows+1) vertices from a position function; faces wind clockwise seen from the side
// the normal function points to, which holds when u runs right and v runs up as seen from that side.
template <typename PosFn, typename NormFn>
void Grid(Builder& b, int cols, int rows, PosFn pos, NormFn norm) {
  uint32_t base = static_cast<uint32_t>(b.v.size());
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= cols; ++c) {
      float u = static_cast<float>(c) / cols, t = static_cast<float>(r) / rows;
      b.Add(pos(u, t), norm(u, t), {u, t});
    }
  auto at = [&](int c, int r) { return base + static_cast<uint32_t>(r * (cols + 1) + c); };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) b.QuadCw(at(c, r), at(c, r + 1), at(c + 1, r + 1), at(c + 1, r));
}

}  // namespace

MeshPtr Box(Vector3 size) {
  Builder b;
  Vector3 h = size * 0.5f;
  // Each face: its normal and two axes (right, up) as seen from outside, so the grid winds clockwise.
  struct Face {
    Vector3 normal, right, up;
  };
  const Face faces[6] = {
      {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
  };
  for (const Face& f : faces) {
    Grid(
        b, 1, 1,
        [&](float u, float t) {
          Vector3 p = f.normal + f.right * (u * 2 - 1) + f.up * (t * 2 - 1);
          return Vector3::Scale(p, h);
        },
        [&](float, float) { return f.normal; });
  }
  return b.Finish("Cube");
}

MeshPtr Sphere(float radius, int longitudes, int latitudes) {
  Builder b;
  longitudes = std::max(longitudes, 3);
  latitudes = std::max(latitudes, 2);
  // u runs around y so that, seen from outside, it goes right; t runs from the south pole up.
  auto dir = [](float u, float t) {
    float phi = u * 2.0f * Mathf::PI, theta = (t - 0.5f) * Mathf::PI;
    return Vector3{std::cos(theta) * std::sin(phi), std::sin(theta), std::cos(theta) * -std::cos(phi)};
  };
  Grid(
      b, longitudes, latitudes, [&](float u, float t) { return dir(u, t) * radius; },
      [&](float u, float t) { return dir(u, t); });
  return b.Finish("Sphere");
}

MeshPtr Capsule(float radius, float height, int longitudes, int capRings) {
  Builder b;
  longitudes = std::max(longitudes, 3);
  capRings = std::max(capRings, 1);
  float half = std::max(height * 0.5f - radius, 0.0f);
  int rows = capRings * 2 + 1;
  // Rows 0..capRings-1 sweep the bottom cap, one row the straight side, then the top cap.
  auto lat = [&](float t, float& theta, float& yOffset) {
    float r = t * rows;
    if (r <= capRings) {
      theta = (r / capRings - 1.0f) * Mathf::PI * 0.5f;
      yOffset = -half;
    } else if (r >= capRings + 1) {
      theta = ((r - capRings - 1) / capRings) * Mathf::PI * 0.5f;
      yOffset = half;
    } else {
      theta = 0;
      yOffset = -half + (r - capRings) * 2.0f * half;
    }
  };
  auto dir = [&](float u, float theta) {
    float phi = u * 2.0f * Mathf::PI;
    return Vector3{std::cos(theta) * std::sin(phi), std::sin(theta), std::cos(theta) * -std::cos(phi)};
  };
  Grid(
      b, longitudes, rows,
      [&](float u, float t) {
        float theta, y;
        lat(t, theta, y);
        return dir(u, theta) * radius + Vector3{0, y, 0};
      },
      [&](float u, float t) {
        float theta, y;
        lat(t, theta, y);
        return dir(u, theta);
      });
  return b.Finish("Capsule");
}

MeshPtr Cylinder(float radius, float height, int sides) {
  Builder b;
  sides = std::max(sides, 3);
  float h = height * 0.5f;
  auto ring = [&](float u) {
    float phi = u * 2.0f * Mathf::PI;
    return Vector3{std::sin(phi), 0, -std::cos(phi)};
  };
  Grid(
      b, sides, 1, [&](float u, float t) { return ring(u) * radius + Vector3{0, -h + t * height, 0}; },
      [&](float u, float) { return ring(u); });
  // Caps: fans around a centre vertex; the top is clockwise seen from above, the bottom from below.
  for (int cap = 0; cap < 2; ++cap) {
    float y = cap == 0 ? h : -h;
    Vector3 normal{0, cap == 0 ? 1.0f : -1.0f, 0};
    uint32_t centre = b.Add({0, y, 0}, normal, {0.5f, 0.5f});
    uint32_t first = static_cast<uint32_t>(b.v.size());
    for (int s = 0; s <= sides; ++s) {
      float ang = static_cast<float>(s) / sides * 2.0f * Mathf::PI;
      Vector3 p{std::cos(ang) * radius, y, std::sin(ang) * radius};
      b.Add(p, normal, {0.5f + std::cos(ang) * 0.5f, 0.5f + std::sin(ang) * 0.5f});
    }
    for (int s = 0; s < sides; ++s) {
      uint32_t a = first + s, c = first + s + 1;
      // Angles grow counter-clockwise seen from above, so the top fan goes centre, next, previous.
      if (cap == 0)
        b.idx.insert(b.idx.end(), {centre, c, a});
      else
        b.idx.insert(b.idx.end(), {centre, a, c});
    }
  }
  return b.Finish("Cylinder");
}

MeshPtr Plane(float size, int divisions) {
  Builder b;
  divisions = std::max(divisions, 1);
  float h = size * 0.5f;
  Grid(
      b, divisions, divisions, [&](float u, float t) { return Vector3{-h + u * size, 0, -h + t * size}; },
      [](float, float) { return Vector3::up(); });
  return b.Finish("Plane");
}

MeshPtr Quad(float size) {
  Builder b;
  float h = size * 0.5f;
  Grid(
      b, 1, 1, [&](float u, float t) { return Vector3{-h + u * size, -h + t * size, 0}; },
      [](float, float) { return Vector3::back(); });
  return b.Finish("Quad");
}

MeshPtr Builtin(std::string_view name) {
  static std::map<std::string, MeshPtr, std::less<>> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  MeshPtr m;
  if (name == "Cube") m = Box();
  else if (name == "Sphere") m = Sphere();
  else if (name == "Capsule") m = Capsule();
  else if (name == "Cylinder") m = Cylinder();
  else if (name == "Plane") m = Plane();
  else if (name == "Quad") m = Quad();
  if (m) cache.emplace(std::string(name), m);
  return m;
}

}  // namespace sky::Primitives
