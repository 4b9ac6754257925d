// Any bytes handed to the model loader as a downloaded .gltf or .glb: it must refuse or convert without
// crashing, whatever the counts, offsets and strides say, and a converted model must hold together (every
// index inside its mesh, every node's mesh and children inside the model).
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/core/Log.h"
#include "platform/render/ModelData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sky::Log::SetConsole(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // No folder: a model from a bundle may not reach any file beside it.
  auto model = sky::GltfLoader::LoadMemory(std::span<const uint8_t>(data, size), "", "fuzz");
  if (!model) return 0;
  for (const auto& mesh : model->meshes) {
    if (!mesh) continue;
    for (uint32_t index : mesh->indices()) {
      if (index >= static_cast<uint32_t>(mesh->vertexCount())) std::abort();
    }
  }
  for (const sky::ModelNode& node : model->nodes) {
    if (node.mesh >= static_cast<int>(model->meshes.size())) std::abort();
    for (int child : node.children) {
      if (child < 0 || child >= static_cast<int>(model->nodes.size())) std::abort();
    }
  }
  return 0;
}
