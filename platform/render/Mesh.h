// Triangle meshes: positions, normals, UVs and vertex colours shared by one or more submeshes (index ranges),
// each drawn with its own material. Front faces wind clockwise seen from the front (left-handed world).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/core/Math.h"
#include "platform/render/GpuResource.h"

namespace sky {

class Mesh : public Asset, public GpuBacked {
 public:
  struct SubMesh {
    uint32_t indexStart = 0;
    uint32_t indexCount = 0;
  };

  void SetVertices(std::vector<Vector3> v);
  void SetNormals(std::vector<Vector3> n);
  void SetUVs(std::vector<Vector2> uv);
  void SetColors(std::vector<Color> c);
  // Replaces the triangles of one submesh; indices past the vertex count are rejected with a log line.
  bool SetTriangles(const std::vector<uint32_t>& triangles, int submesh);
  void SetSubMeshCount(int count);
  void Clear();

  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<Vector3>& normals() const { return normals_; }
  const std::vector<Vector2>& uv() const { return uv_; }
  const std::vector<Color>& colors() const { return colors_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  const std::vector<SubMesh>& subMeshes() const { return subMeshes_; }
  int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
  std::vector<uint32_t> GetTriangles(int submesh) const;
  int vertexCount() const { return static_cast<int>(vertices_.size()); }

  // Exact box around the vertices; kept current by SetVertices.
  const Bounds& bounds() const { return bounds_; }
  void RecalculateBounds();
  // Area-weighted smooth normals from the triangles.
  void RecalculateNormals();

 private:
  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Vector2> uv_;
  std::vector<Color> colors_;
  std::vector<uint32_t> indices_;
  std::vector<SubMesh> subMeshes_;
  Bounds bounds_;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace sky
