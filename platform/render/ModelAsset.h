// A glTF model as a named resource: Resources::Load<ModelAsset>("avatars/avtr_base") reads
// resources/avatars/avtr_base.glb (or .gltf), and Instantiate builds its node tree as objects with mesh
// filters and renderers sharing the model's materials.
#pragma once

#include <memory>

#include "platform/core/Asset.h"
#include "platform/render/ModelData.h"

namespace sky {

class GameObject;
class Transform;

class ModelAsset : public Asset {
 public:
  std::shared_ptr<ModelData> data;

  // A new object tree named after the model, under `parent` (or a scene root) at the local origin.
  GameObject* Instantiate(Transform* parent = nullptr) const;

  static std::shared_ptr<ModelAsset> LoadFile(const std::string& path);
};

// What a submesh without a material of its own is drawn with.
const std::shared_ptr<Material>& DefaultMaterial();

// Lets Resources::Load read models, meshes, textures, materials, fonts and render textures from their files.
void RegisterRenderLoaders();

}  // namespace sky
