// Generates the environment scenes (themed stretches of corridor) from short descriptions and stages each
// one, with every model, material and controller it uses, as a folder that becomes a downloadable bundle.
//
// Description (environments/<name>.env.json):
//   { "key": "Environments/Foundry", "bundle": "env_foundry", "scene": "Foundry", "isFirstEnvironment": false,
//     "renderSettings": { ... },            (copied into the scene file as it stands)
//     "patches": [ {"model": "env/foundry/hall", "children": [ props ]}, ... ],
//     "special": {"at": 3, "model": "env/foundry/bridge", "children": [ ... ]},
//     "door": {"model": "env/foundry/door", "z": 1.5, "leaves": {"LeafL": [-1.2, 0, 0], ...}, "duration": 0.9,
//              "openClip": "Open", "soundTime": 0.85, "lead": 8, "startLead": 6},
//       ("lead": how far before the leaves the door opens; "startLead": a second opening point, for the
//        environment that opens a run, between the avatar's start and the leaves)
//     "objects": [ more scene objects ] }
// Every patch is laid after the one before along +z, at the length of its first child's mesh (its floor, the
// first node of its model), gets a trigger volume halfway along it ("FirstPatch" on the first patch,
// "SpecialPatch" on the special one, "PatchTrigger" on the others), and is listed in the scene's PatchHolder.
// The door sits on the first patch, so it stands at the junction wherever the environment is laid down.
#pragma once

#include <string>
#include <vector>

#include "tools/contentbuilder/BuildContext.h"
#include "tools/contentbuilder/ModelLibrary.h"

namespace skybuild {

struct EnvironmentResult {
  std::string key;
  std::string bundle;     // file stem: bundles/<bundle>.skb
  fs::path stage;         // the folder to pack
  std::string sceneAsset; // the scene's name inside the bundle
};

class EnvironmentBuilder {
 public:
  EnvironmentBuilder(BuildContext& ctx, const ModelLibrary& models) : ctx_(ctx), models_(models) {}
  // Builds one environment into a fresh staging folder below `stageRoot`; false when the description is
  // unusable (reported).
  bool Build(const fs::path& description, const fs::path& stageRoot, EnvironmentResult& result);

  static constexpr float kTriggerDepth = 0.4f;

 private:
  // The z length of a model's first node (a patch's floor), or 0 (reported) when it has no mesh.
  float FloorLength(const std::string& modelId, const std::string& where) const;

  BuildContext& ctx_;
  const ModelLibrary& models_;
};

}  // namespace skybuild
