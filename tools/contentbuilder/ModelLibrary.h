// The models of the game, read from their authored descriptions (*.model.json), and the material palette they
// share. Each model is written as one small .glb per node that has geometry (what a mesh filter loads by
// name), plus a whole-model .glb when something needs the tree itself: animation clips, or a model that is
// loaded as one asset (the avatars). Scenes and prefabs place a model with {"model": "<id>"}; expanding that
// builds the model's node tree as child objects with mesh filters and renderers. A model with animations also
// gets a controller that plays its first clip ("animator": true on the placing object adds an Animator with it).
//
// Model description:
//   { "asset": false, "bundle": "",              (bundle: packed alone into bundles/<bundle>.skb)
//     "nodes": [ { "name": "Base", "position": [x, y, z], "rotation": [ex, ey, ez], "scale": [x, y, z],
//                  "parts": [ { "shape": "box", "size": [x, y, z], "bevel": 0.02, "material": "steel",
//                               "at": [x, y, z], "rotate": [ex, ey, ez], "scale": [x, y, z],
//                               "array": {"count": 4, "offset": [x, y, z], "rotate": [ex, ey, ez]},
//                               "mirror": "x" } ],
//                  "children": [ ... ] } ],
//     "animations": [ { "name": "Open", "loop": false, "events": [{"time": 0.5, "function": "MetalHit"}],
//                       "channels": [
//         { "node": "LeafL", "path": "position" | "rotation" | "scale", "times": [0, 1],
//           "values": [[...], [...]], "interpolation": "linear" | "step" },
//         { "node": "Fan", "spin": [0, 0, 360], "duration": 0.5 },
//         { "node": "Body", "bob": [0, 0.05, 0], "duration": 2 } ] } ] }
// Shapes: box (size, bevel), cylinder (radius | bottom + top, height, segments, bevel, smooth), cone (radius,
// height, segments), sphere (radius, segments, rings), capsule (radius, height), torus (radius, tube, segments,
// sides, arc), lathe (profile [[r, y], ...], segments, smooth), prism (outline [[x, y], ...], depth),
// tube (outer, inner, height, segments). Rotation keys are Euler angles in degrees, made into quaternions.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/contentbuilder/BuildContext.h"
#include "tools/contentbuilder/GlbWriter.h"

namespace skybuild {

struct ModelInfo {
  std::string id;  // "obstacles/turret": resources/models/obstacles/turret[.glb | /<node>.glb]
  ModelDef def;
  bool asset = false;
  std::string bundle;
  std::string file;  // the description, for messages
  // Animation events by clip name, as the default controller lists them ([{"time", "function", ...}]).
  std::map<std::string, Json> events;
};

class ModelLibrary {
 public:
  explicit ModelLibrary(BuildContext& ctx) : ctx_(ctx) {}

  bool LoadPalette(const fs::path& file);
  const MaterialDef* FindMaterial(const std::string& name) const;
  const std::map<std::string, MaterialDef>& palette() const { return palette_; }
  // resources/materials/<name>.mat.json for each material name given (all of them when empty).
  void WriteMaterials(const fs::path& contentRoot, const std::vector<std::string>& names = {}) const;
  static Json MaterialFile(const MaterialDef& m);

  // Reads every *.model.json below `folder`; ids are "<prefix><path without the suffix>".
  void LoadFolder(const fs::path& folder, const std::string& prefix);
  bool Load(const fs::path& file, const std::string& id);
  const ModelInfo* Find(const std::string& id) const;
  const std::map<std::string, std::unique_ptr<ModelInfo>>& models() const { return models_; }

  // Writes the model's files under contentRoot/resources/models/.
  void Write(const ModelInfo& model, const fs::path& contentRoot) const;
  // The materials a model's meshes use.
  std::vector<std::string> MaterialsOf(const ModelInfo& model) const;

  // Replaces every {"model": id} in an object tree (scene objects, prefab roots, children) with the model's
  // nodes as child objects. "modelNodes": {"<node>": {"id", "tag", "layer", "active", "components",
  // "children"}} adds to chosen nodes; "modelMaterials": {"<material>": "<other>"} recolours the placement;
  // "animator": true adds an Animator playing the model's own controller. `used` collects the ids met.
  void Expand(Json& object, const std::string& where, std::vector<std::string>* used = nullptr) const;
  // A scene file ({"objects": [...]}) or a prefab file (one object).
  void ExpandDocument(Json& doc, const std::string& where, std::vector<std::string>* used = nullptr) const;

  // The resource name of a node's mesh, and of a model's whole file.
  static std::string MeshResource(const ModelInfo& model, const NodeDef& node);
  static std::string ModelResource(const ModelInfo& model) { return "models/" + model.id; }
  // The controller every animated model gets: "controllers/<id>", its first clip playing.
  static std::string ControllerResource(const ModelInfo& model) { return "controllers/" + model.id; }
  static Json DefaultController(const ModelInfo& model);

 private:
  bool ReadNode(const Json& j, ModelInfo& model, int parent, const Matrix4x4& parentToRoot, const std::string& where);
  bool ReadPart(const Json& j, MeshData& mesh, const std::string& where);
  bool ReadAnimation(const Json& j, ModelInfo& model, const std::string& where);
  Json NodeObject(const ModelInfo& model, int node, const Json& overrides, const Json& swaps) const;

  BuildContext& ctx_;
  std::map<std::string, MaterialDef> palette_;
  std::map<std::string, std::unique_ptr<ModelInfo>> models_;
};

}  // namespace skybuild
