/*
 * Holds the vertex arrays and a single index buffer that the submeshes divide into consecutive
 * ranges, in submesh order and without gaps. Setters replace whole arrays and then call Touch, so
 * a GPU copy can be recognised as out of date. Vertices have to be set before triangles, because
 * SetTriangles checks the indices against the current vertex count.
 */
#include "platform/render/Mesh.h"

#include <fmt/format.h>

#include "platform/core/Log.h"

namespace sky {

void Mesh::SetVertices(std::vector<Vector3> v) {
  vertices_ = std::move(v);
  RecalculateBounds();
  Touch();
}

void Mesh::SetNormals(std::vector<Vector3> n) {
  normals_ = std::move(n);
  Touch();
}

void Mesh::SetUVs(std::vector<Vector2> uv) {
  uv_ = std::move(uv);
  Touch();
}

void Mesh::SetColors(std::vector<Color> c) {
  colors_ = std::move(c);
  Touch();
}

void Mesh::SetSubMeshCount(int count) {
  if (count < 0) count = 0;
  // Removes from the back, where the last range is also the end of the index buffer, so the
  // remaining starts stay valid.
  while (subMeshCount() > count) {
    SubMesh last = subMeshes_.back();
    indices_.erase(indices_.begin() + last.indexStart, indices_.begin() + last.indexStart + last.indexCount);
    subMeshes_.pop_back();
  }
  while (subMeshCount() < count) subMeshes_.push_back({static_cast<uint32_t>(indices_.size()), 0});
  Touch();
}

// All checks come before the first change, so a rejected call leaves the mesh as it was. An empty
// list is valid and empties the submesh.
bool Mesh::SetTriangles(const std::vector<uint32_t>& triangles, int submesh) {
  if (submesh < 0) {
    Log::Error(fmt::format("Mesh '{}': submesh index {} is negative", name(), submesh));
    return false;
  }
  if (triangles.size() % 3 != 0) {
    Log::Error(fmt::format("Mesh '{}': {} indices is not a whole number of triangles", name(), triangles.size()));
    return false;
  }
  for (uint32_t i : triangles) {
    if (i >= vertices_.size()) {
      Log::Error(fmt::format("Mesh '{}': index {} is past the {} vertices", name(), i, vertices_.size()));
      return false;
    }
  }
  // Submeshes skipped over are created empty: index 3 on a mesh with one submesh also adds 1 and
  // 2. This must precede taking the reference below, which growth would invalidate.
  if (submesh >= subMeshCount()) SetSubMeshCount(submesh + 1);
  SubMesh& s = subMeshes_[submesh];
  auto first = indices_.begin() + s.indexStart;
  indices_.erase(first, first + s.indexCount);
  indices_.insert(indices_.begin() + s.indexStart, triangles.begin(), triangles.end());
  // Signed, since the range may shrink. With ranges of 6 and 3 indices, putting 12 in the first
  // gives +6 and moves the second's start from 6 to 12; putting 3 there gives -3 and moves it to
  // 3.
  int64_t delta = static_cast<int64_t>(triangles.size()) - static_cast<int64_t>(s.indexCount);
  s.indexCount = static_cast<uint32_t>(triangles.size());
  for (size_t k = submesh + 1; k < subMeshes_.size(); ++k)
    subMeshes_[k].indexStart = static_cast<uint32_t>(subMeshes_[k].indexStart + delta);
  Touch();
  return true;
}

std::vector<uint32_t> Mesh::GetTriangles(int submesh) const {
  if (submesh < 0 || submesh >= subMeshCount()) return {};
  const SubMesh& s = subMeshes_[submesh];
  return {indices_.begin() + s.indexStart, indices_.begin() + s.indexStart + s.indexCount};
}

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  uv_.clear();
  colors_.clear();
  indices_.clear();
  subMeshes_.clear();
  bounds_ = Bounds();
  Touch();
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds();
    return;
  }
  // Starts from a real vertex, not from zero, so the box does not stretch to the origin.
  Vector3 mn = vertices_[0], mx = vertices_[0];
  for (const Vector3& v : vertices_) {
    mn = Vector3::Min(mn, v);
    mx = Vector3::Max(mx, v);
  }
  bounds_.SetMinMax(mn, mx);
}

void Mesh::RecalculateNormals() {
  std::vector<Vector3> n(vertices_.size());
  for (size_t t = 0; t + 2 < indices_.size(); t += 3) {
    uint32_t a = indices_[t], b = indices_[t + 1], c = indices_[t + 2];
    // Left unnormalised on purpose of weighting: its length is twice the triangle's area, so large
    // faces count for more. The clockwise triangle (0,0,0), (0,1,0), (1,0,0) gives (0,0,-1),
    // towards the viewer.
    Vector3 face = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
    n[a] += face;
    n[b] += face;
    n[c] += face;
  }
  for (Vector3& v : n) v = v.normalized();
  SetNormals(std::move(n));
}

}  // namespace sky
