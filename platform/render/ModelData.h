// A 3D model read from glTF 2.0 (.gltf with its files, or .glb) into plain data: meshes with one submesh per
// primitive, shared materials, textures and the node tree. Converted on load to this engine's left-handed
// axes (x mirrored, winding and UV rows flipped to match), so models face +z as authored.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace sky {

struct ModelNode {
  std::string name;
  Vector3 position;
  Quaternion rotation;
  Vector3 scale = Vector3::one();
  int mesh = -1;               // index into ModelData::meshes
  std::vector<int> children;   // indices into ModelData::nodes
};

struct ModelData {
  std::string name;
  std::vector<MeshPtr> meshes;
  // For each mesh, the material of each submesh (index into materials, or -1 for the default material).
  std::vector<std::vector<int>> meshMaterials;
  std::vector<MaterialPtr> materials;
  std::vector<std::shared_ptr<Texture2D>> textures;
  std::vector<ModelNode> nodes;
  std::vector<int> roots;  // the scene's top nodes
};

namespace GltfLoader {
// Null, with an error line saying why, when the file is missing, truncated or malformed.
std::shared_ptr<ModelData> LoadFile(const std::string& path);
// `baseDir` is where relative buffer and image URIs are looked up; they may not leave it.
std::shared_ptr<ModelData> LoadMemory(std::span<const uint8_t> bytes, const std::string& baseDir,
                                      const std::string& name);
}  // namespace GltfLoader

}  // namespace sky
