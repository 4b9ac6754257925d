// Procedural meshes with the sizes scene content expects of the built-in shapes: a unit cube, a sphere of
// diameter 1, capsule and cylinder 2 tall with radius 0.5 along y, a 10 x 10 plane in xz facing up, and a unit
// quad in xy facing -z (toward a camera looking down +z).
#pragma once

#include "platform/render/Mesh.h"

namespace sky::Primitives {

MeshPtr Box(Vector3 size = Vector3::one());
MeshPtr Sphere(float radius = 0.5f, int longitudes = 24, int latitudes = 16);
MeshPtr Capsule(float radius = 0.5f, float height = 2.0f, int longitudes = 24, int capRings = 8);
MeshPtr Cylinder(float radius = 0.5f, float height = 2.0f, int sides = 24);
MeshPtr Plane(float size = 10.0f, int divisions = 10);
MeshPtr Quad(float size = 1.0f);

// The shared instance of a built-in shape by name ("Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Quad"),
// or null for any other name.
MeshPtr Builtin(std::string_view name);

}  // namespace sky::Primitives
