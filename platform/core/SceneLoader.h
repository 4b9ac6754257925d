// Builds objects from scene and prefab JSON, and dumps objects back to JSON for debugging.
//
// Scene file:  {"objects": [ <object>, ... ]}
// Prefab file: <object>
// <object>:    {"id": "player", "name": "Player", "tag": "Player", "layer": "Player" | 8, "active": true,
//               "position": [x, y, z], "rotation": [ex, ey, ez] | [x, y, z, w], "scale": [x, y, z],
//               "transform": {"type": "RectTransform", ...its fields},
//               "components": [{"type": "PlayerMovement", "enabled": true, ...fields}],
//               "children": [ <object>, ... ]}
//          or  {"prefab": "Obstacles/Turret", "name": ..., "position": ..., "components": [overrides]}
// Field values: see Fields.h; references are {"ref": "<id>"} (optionally "component": "<Type>") or
// {"prefab": "<name>"}; assets are resource names.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Fields.h"

namespace sky {

class GameObject;
class SceneData;
class Transform;

class SceneLoader {
 public:
  // Creates the scene's objects (asleep until the scene is activated) and resolves their references;
  // `roots`, when given, learns the top-level objects made.
  static void BuildScene(const Json& doc, SceneData* scene, ReadContext& ctx,
                         std::vector<GameObject*>* roots = nullptr);
  // Creates a prefab's object tree in the template store; nullptr when the file has no usable root.
  // `onRoot` learns the root as soon as it exists, before its components read their fields, so a field that
  // names this prefab again (through an asset, say) finds it instead of loading it twice.
  static GameObject* BuildPrefab(const Json& doc, ReadContext& ctx,
                                 const std::function<void(GameObject*)>& onRoot = {});
  // Creates one object tree into `scene` under `parent`; references resolve when ctx.ResolveRefs() runs.
  static GameObject* BuildObject(const Json& j, SceneData* scene, Transform* parent, ReadContext& ctx,
                                 const std::function<void(GameObject*)>& onCreated = {});
  static Json Dump(const GameObject* go);
};

inline void BuildSceneFromJson(const Json& doc, SceneData* scene, ReadContext& ctx) {
  SceneLoader::BuildScene(doc, scene, ctx);
}

}  // namespace sky
