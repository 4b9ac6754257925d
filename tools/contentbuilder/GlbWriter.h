// Writes models as binary glTF 2.0 (.glb): the node tree, meshes with one primitive per material, materials
// and node-transform animations. Models are described in the engine's left-handed axes; the file gets the
// right-handed glTF axes (x mirrored, triangles turned back, texture rows flipped), which the engine's loader
// undoes, so a model loads exactly as it was built.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "tools/contentbuilder/MeshBuilder.h"

namespace skybuild {

using sky::Color;
using sky::Vector4;

struct MaterialDef {
  std::string name;
  Color color{1, 1, 1, 1};
  Color emission{0, 0, 0, 1};
  float emissionIntensity = 1.0f;
  // The engine shader the material file names ("Standard" when empty).
  std::string shader;
  bool transparent = false;
  bool unlit = false;
};

struct NodeDef {
  std::string name;
  Vector3 position;
  Quaternion rotation = Quaternion::identity();
  Vector3 scale{1, 1, 1};
  int mesh = -1;
  std::vector<int> children;
};

enum class ChannelPath { Translation, Rotation, Scale };

struct ChannelDef {
  int node = -1;
  ChannelPath path = ChannelPath::Translation;
  bool step = false;
  std::vector<float> times;
  // x, y, z for translation and scale; a quaternion for rotation.
  std::vector<Vector4> values;
};

struct AnimationDef {
  std::string name;
  bool loop = false;
  std::vector<ChannelDef> channels;
};

struct ModelDef {
  std::string name;
  std::vector<NodeDef> nodes;
  std::vector<int> roots;
  std::vector<MeshData> meshes;
  std::vector<std::string> meshNames;
  std::vector<MaterialDef> materials;
  std::vector<AnimationDef> animations;

  int FindMaterial(const std::string& name) const;
};

// The .glb bytes of `model`. Without meshes the file keeps the node tree and the animations only (a clip
// source for animation controllers).
std::string WriteGlb(const ModelDef& model, bool includeMeshes = true);

// A model of one node holding one mesh (what a mesh filter loads by resource name).
ModelDef SingleMeshModel(const std::string& name, const MeshData& mesh, const std::vector<MaterialDef>& materials);

}  // namespace skybuild
