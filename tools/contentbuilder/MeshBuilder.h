// Procedural geometry for the game's models: chamfered boxes, cylinders and cones with bevelled rims, spheres,
// capsules, tori (full or partial), lathed profiles and extruded outlines. Everything is built in the engine's
// own axes (left-handed, y up, z forward) with its front-face rule: seen from outside, a triangle's corners
// run so that Cross(b - a, c - a) points out of the surface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace skybuild {

using sky::Matrix4x4;
using sky::Quaternion;
using sky::Vector2;
using sky::Vector3;

// One shape before it is placed: vertices and one triangle list.
struct ShapeMesh {
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;
  std::vector<Vector2> uvs;
  std::vector<uint32_t> indices;

  uint32_t Add(Vector3 p, Vector3 n, Vector2 uv = {0, 0});
  // Adds a triangle, turned so that its face points along `outward`.
  void Tri(uint32_t a, uint32_t b, uint32_t c, Vector3 outward);
  // A flat-shaded convex polygon whose face points along `outward` (corners in order around it).
  void FlatPolygon(const std::vector<Vector3>& corners, Vector3 outward);
};

// Several shapes merged into one mesh, one triangle list per material.
struct MeshData {
  struct Submesh {
    std::string material;
    std::vector<uint32_t> indices;
  };
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;
  std::vector<Vector2> uvs;
  std::vector<Submesh> submeshes;

  bool empty() const { return positions.empty(); }
  // Places `shape` with `transform` (a mirror turns the triangles back the right way round) into the
  // submesh of `material`.
  void Append(const ShapeMesh& shape, const Matrix4x4& transform, const std::string& material);
  // Smallest box around the vertices (zero box when empty).
  void Bounds(Vector3& min, Vector3& max) const;
};

namespace shapes {

// A box of `size` centred on the origin; `bevel` cuts every edge at 45 degrees (0: sharp edges).
ShapeMesh Box(Vector3 size, float bevel);
// A cylinder along y centred on the origin, radius `bottom` at -height/2 and `top` at +height/2 (0 makes a
// cone). `bevel` rounds the rims with one chamfer ring; `smooth` shades the side smoothly.
ShapeMesh Cylinder(float bottom, float top, float height, int segments, float bevel, bool smooth);
ShapeMesh Sphere(float radius, int segments, int rings);
// A capsule along y, `height` from tip to tip.
ShapeMesh Capsule(float radius, float height, int segments, int rings);
// A ring in the xz plane around y: `radius` to the tube's centre line, `tube` thick. An arc of less than
// 360 degrees (starting at +x, turning toward +z) gets flat end caps.
ShapeMesh Torus(float radius, float tube, int segments, int sides, float arcDegrees);
// A surface of revolution around y from a profile of (radius, y) points, bottom to top. Open ends with a
// radius above zero are closed by flat caps.
ShapeMesh Lathe(const std::vector<Vector2>& profile, int segments, bool smooth);
// An outline in the xy plane (any simple polygon, either winding) extruded `depth` along z, centred on z = 0.
ShapeMesh Prism(const std::vector<Vector2>& outline, float depth);
// A hollow tube along y: outer and inner radius, flat rings at both ends.
ShapeMesh Tube(float outer, float inner, float height, int segments);

}  // namespace shapes

// Triangulates a simple polygon (ear clipping); returns index triples into `outline`.
std::vector<uint32_t> TriangulatePolygon(const std::vector<Vector2>& outline);

}  // namespace skybuild
