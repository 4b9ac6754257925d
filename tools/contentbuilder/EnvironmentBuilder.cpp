/*
 * Turns one environment description into a staging folder holding the scene, the door's
 * controller, and the models and materials the scene uses. Build measures each patch through
 * FloorLength and lays it where the last one ended, gathering references to patches and triggers
 * as it goes; the holder object that lists them can only be made after that loop. The scene is
 * then expanded before its materials are collected, because both the model list and the renderers
 * come out of the expansion. Problems go to the shared context, whose error count decides the
 * final result.
 */
#include "tools/contentbuilder/EnvironmentBuilder.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace skybuild {

namespace {

// The flying space every environment keeps, whatever its walls look like: the obstacle lanes and the
// avatar's reach depend on it.
constexpr float kCorridorWidth = 3.2f;
constexpr float kCorridorHeight = 3.2f;
constexpr float kWallThickness = 0.4f;
// The solid walls and ceiling stand this far inside the drawn ones: the avatar's body (wider than its
// collider) stops short of the wall's rails and panels instead of sinking into them.
constexpr float kWallMargin = 0.15f;

Json Box(Vector3 center, Vector3 size, bool trigger) {
  Json c = {{"type", "BoxCollider"}, {"center", {center.x, center.y, center.z}}, {"size", {size.x, size.y, size.z}}};
  if (trigger) c["isTrigger"] = true;
  return c;
}

// Solid walls, floor and ceiling of one patch, so the avatar stays inside the corridor. The floor is
// "Ground": touching it is what the avatar's landing pose listens for.
Json PatchColliders(float length) {
  // Centre of a side wall's box: 1.6 - 0.15 + 0.2 = 1.65. Its inner face is half a thickness
  // nearer, at 1.45, which is the drawn half width less the margin.
  const float w = kCorridorWidth * 0.5f - kWallMargin + kWallThickness * 0.5f;
  // Height of the solid ceiling's underside, 3.2 - 0.15 = 3.05; the box below is centred half a
  // thickness above it.
  const float ceiling = kCorridorHeight - kWallMargin;
  // The box is centred half a thickness below zero, so its top face lies exactly at y = 0. Its
  // width covers the corridor plus both wall thicknesses, 4.0 in all, which leaves no gap at the
  // foot of the walls.
  Json ground = {{"name", "Ground"}, {"tag", "Ground"}, {"layer", "Track"},
                 {"components", Json::array({Box({0, -kWallThickness * 0.5f, length * 0.5f},
                                                 {kCorridorWidth + 2 * kWallThickness, kWallThickness, length}, false)})}};
  Json walls = {{"name", "Walls"}, {"layer", "Track"},
                {"components", Json::array({Box({-w, kCorridorHeight * 0.5f, length * 0.5f}, {kWallThickness, kCorridorHeight, length}, false),
                                            Box({w, kCorridorHeight * 0.5f, length * 0.5f}, {kWallThickness, kCorridorHeight, length}, false),
                                            Box({0, ceiling + kWallThickness * 0.5f, length * 0.5f},
                                                {kCorridorWidth + 2 * kWallThickness, kWallThickness, length}, false)})}};
  return {{"name", "Collision"}, {"children", Json::array({ground, walls})}};
}

// Every material a renderer in the tree names ("materials/<name>"), swapped ones included.
void CollectMaterials(const Json& j, std::vector<std::string>& out) {
  if (j.is_object()) {
    if (j.value("type", std::string()) == "MeshRenderer" && j.contains("materials") && j["materials"].is_array()) {
      for (const Json& m : j["materials"]) {
        // Entries that are not strings or lack the prefix are passed over without a report.
        if (!m.is_string() || m.get<std::string>().rfind("materials/", 0) != 0) continue;
        // Ten is the length of "materials/", so only the bare name is kept.
        std::string name = m.get<std::string>().substr(10);
        if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
      }
    }
    // The search goes on into every value, whether or not this object was a renderer, so child
    // objects and nested components are reached as well.
    for (const auto& item : j.items()) CollectMaterials(item.value(), out);
  } else if (j.is_array()) {
    for (const Json& e : j) CollectMaterials(e, out);
  }
}

}  // namespace

// Looks only at the model's first root node and takes the z extent of its mesh, so props or walls
// that reach further do not stretch the patch. The model must have at least one root.
float EnvironmentBuilder::FloorLength(const std::string& modelId, const std::string& where) const {
  const ModelInfo* model = models_.Find(modelId);
  if (!model) {
    ctx_.Error(where, fmt::format("there is no model '{}'", modelId));
    return 0;
  }
  const NodeDef& first = model->def.nodes[model->def.roots.front()];
  if (first.mesh < 0) {
    ctx_.Error(where, fmt::format("model '{}' must start with its floor: the track measures a patch by it", modelId));
    return 0;
  }
  Vector3 lo, hi;
  model->def.meshes[first.mesh].Bounds(lo, hi);
  // A misplaced floor is reported but its length is still returned, so the remaining patches get
  // checked in the same run; the raised error count makes Build return false at the end.
  if (std::fabs(lo.z) > 1e-3f) {
    ctx_.Error(where, fmt::format("the floor of '{}' must start at z = 0 (a patch's position is its start); it starts at {}",
                                  modelId, lo.z));
  }
  // Bounds are in mesh units, so the node's own scale is applied: a mesh from 0 to 12 with a z
  // scale of 0.5 gives a length of 6.
  return (hi.z - lo.z) * first.scale.z;
}

bool EnvironmentBuilder::Build(const fs::path& file, const fs::path& stageRoot, EnvironmentResult& result) {
  const std::string where = file.string();
  Json desc = ctx_.ReadJson(file);
  if (!desc.is_object()) return false;
  result.key = desc.value("key", std::string());
  result.bundle = desc.value("bundle", std::string());
  const std::string sceneName = desc.value("scene", std::string());
  if (result.key.empty() || result.bundle.empty() || sceneName.empty()) {
    ctx_.Error(where, "an environment needs \"key\", \"bundle\" and \"scene\"");
    return false;
  }
  if (!desc.contains("patches") || !desc["patches"].is_array() || desc["patches"].size() < 2) {
    ctx_.Error(where, "an environment needs at least two \"patches\"");
    return false;
  }
  result.stage = stageRoot / result.bundle;
  result.sceneAsset = "scenes/" + sceneName + ".json";
  std::error_code ec;
  // The folder is emptied first, so a model or controller that an earlier build staged and this
  // one no longer uses cannot end up in the bundle.
  fs::remove_all(result.stage, ec);
  fs::create_directories(result.stage, ec);

  // The ring in list order; the special patch joins it at its place and leaves it the first time it is the
  // oldest, so it appears once per environment and breaks the rhythm.
  std::vector<Json> patchDescs;
  for (const Json& p : desc["patches"]) patchDescs.push_back(p);
  int specialIndex = -1;
  if (desc.contains("special") && desc["special"].is_object()) {
    // The lower limit of 1 keeps the special patch out of the first place, which carries the door
    // and the "FirstPatch" tag. With four patches, "at": 3 puts it after the third, and "at": 9 is
    // pulled back to 4, the end of the list. The earlier check for two patches keeps the upper
    // limit above the lower one.
    specialIndex = std::clamp(desc["special"].value("at", 3), 1, static_cast<int>(patchDescs.size()));
    patchDescs.insert(patchDescs.begin() + specialIndex, desc["special"]);
  }

  Json objects = Json::array();
  Json active = Json::array(), special = Json::array(), triggers = Json::array();
  // Running start of the next patch: floors of 12 and 8 place the first three patches at 0, 12 and
  // 20.
  float z = 0;
  std::vector<std::string> usedModels;
  for (size_t i = 0; i < patchDescs.size(); ++i) {
    const Json& p = patchDescs[i];
    const std::string at = fmt::format("{}: patch {}", where, i);
    const std::string model = p.value("model", std::string());
    const float length = FloorLength(model, at);
    // A length of zero would put the next patch on top of this one, so the build stops here.
    if (length <= 0) return false;
    const bool isSpecial = static_cast<int>(i) == specialIndex;
    // Ids follow the place in the list after the special patch was inserted; the holder's
    // references below rely on these same strings.
    const std::string id = fmt::format("patch{}", i);
    Json patch = {{"id", id}, {"name", isSpecial ? std::string("Special Patch") : fmt::format("Patch {}", i)},
                  {"position", {0, 0, z}}, {"layer", "Track"}, {"model", model}};
    if (isSpecial) patch["tag"] = "SpecialPatch";
    if (p.contains("modelMaterials")) patch["modelMaterials"] = p["modelMaterials"];
    if (p.contains("modelNodes")) patch["modelNodes"] = p["modelNodes"];
    Json children = Json::array();
    // The description's own props come first, then the colliders, the trigger and, on the first
    // patch, the door.
    if (p.contains("children") && p["children"].is_array())
      for (const Json& c : p["children"]) children.push_back(c);
    children.push_back(PatchColliders(length));
    const std::string tag = i == 0 ? "FirstPatch" : isSpecial ? "SpecialPatch" : "PatchTrigger";
    const std::string triggerId = fmt::format("trigger{}", i);
    // The box is 0.2 wider and higher than the corridor and centred on it, so it reaches past the
    // solid walls and the avatar cannot slip by at the edge.
    children.push_back({{"id", triggerId}, {"name", "Patch Trigger"}, {"tag", tag},
                        {"components", Json::array({Box({0, kCorridorHeight * 0.5f, length * 0.5f},
                                                        {kCorridorWidth + 0.2f, kCorridorHeight + 0.2f, kTriggerDepth}, true)})}});
    // Only the first patch gets a door, so the fixed ids "door" and "door_bulletstop" occur once
    // among the objects generated here.
    if (i == 0 && desc.contains("door")) {
      const Json& d = desc["door"];
      const std::string doorModel = d.value("model", std::string());
      const ModelInfo* dm = models_.Find(doorModel);
      if (!dm) {
        ctx_.Error(where, fmt::format("the door names model '{}', which does not exist", doorModel));
        return false;
      }
      const float duration = d.value("duration", 0.9f);
      Json leaves = Json::array(), nodes = Json::object();
      if (d.contains("leaves") && d["leaves"].is_object()) {
        for (auto it = d["leaves"].begin(); it != d["leaves"].end(); ++it) {
          Vector3 delta;
          const NodeDef* node = nullptr;
          for (const NodeDef& n : dm->def.nodes)
            if (n.name == it.key()) node = &n;
          // A leaf must match a node by exact name, and its move must be three numbers. Either
          // failure rejects the whole environment, as a door with a missing leaf would stay partly
          // shut.
          if (!node || !ReadVector3(it.value(), delta)) {
            ctx_.Error(where, fmt::format("door leaf '{}' is not a node of '{}' with a [x, y, z] move", it.key(), doorModel));
            return false;
          }
          // The description gives a move, but the tween wants an end position. A node at x = 0.6
          // with a move of -1.2 gets an end value of -0.6.
          Vector3 end = node->position + delta;
          const std::string leafId = "door_" + it.key();
          // Each leaf slides to its open place when the door plays it; the tween is kept so it can replay.
          nodes[it.key()] = {{"id", leafId},
                             {"components", Json::array({{{"type", "TweenAnimation"}, {"animationType", 1},
                                                          {"endValueV3", {end.x, end.y, end.z}}, {"duration", duration},
                                                          {"easeType", 7}, {"autoPlay", false}, {"autoKill", false}}})}};
          // The reference carries the same id that was set on the node above, which is how the
          // door finds the leaf.
          leaves.push_back({{"ref", leafId}});
        }
      }
      if (leaves.empty()) {
        ctx_.Error(where, "the door needs \"leaves\": the nodes that slide open");
        return false;
      }
      // This one string names the controller both for the Animator and for the file written below.
      // The bundle name in it keeps the doors of different environments apart.
      const std::string controller = "controllers/" + result.bundle + "_door";
      const std::string clip = d.value("openClip", std::string("Open"));
      bool hasClip = false;
      // A model without the clip still gets sliding leaves; the Animator, the open triggers and
      // the controller file are then all left out together.
      for (const AnimationDef& a : dm->def.animations) hasClip = hasClip || a.name == clip;
      // The open trigger sits well before the leaves: at full speed the avatar reaches them only once they
      // have slid aside.
      const float lead = d.value("lead", 8.0f);
      // Collider centres are relative to the door. With its default z of 10 and lead of 8, this
      // box stands at 2 within the patch; a lead larger than z puts it before the patch begins.
      Json doorComponents = Json::array({Box({0, kCorridorHeight * 0.5f, -lead}, {kCorridorWidth + 0.2f, kCorridorHeight + 0.2f, 0.5f}, true),
                                         {{"type", "Door"},
                                          {"Doors", leaves},
                                          {"bulletStopCollider", {{"ref", "door_bulletstop"}, {"component", "BoxCollider"}}},
                                          {"_patchHolder", {{"ref", "holder"}, {"component", "PatchHolder"}}}},
                                         {{"type", "AudioSource"}, {"clip", d.value("sound", std::string("sounds/door_close"))},
                                          {"volume", 0.6}, {"playOnAwake", false}},
                                         {{"type", "DoorCloseTrigger"}, {"Doorsound", {{"ref", "door"}, {"component", "AudioSource"}}}}});
      // The open triggers below refer to this component, so it is added under the same condition
      // as they are.
      if (hasClip) doorComponents.push_back({{"type", "Animator"}, {"runtimeAnimatorController", controller}});
      // The environment that opens a run may start the avatar past both triggers: a second pair just ahead of
      // the start line opens the gate as the run begins.
      const bool startTrigger = d.contains("startLead");
      const float startLead = d.value("startLead", 0.0f);
      // The extra box goes in directly behind the first one, so both stand ahead of the Door
      // component in the list.
      if (startTrigger)
        doorComponents.insert(doorComponents.begin() + 1,
                              Box({0, kCorridorHeight * 0.5f, -startLead}, {kCorridorWidth + 0.2f, kCorridorHeight + 0.2f, 0.5f}, true));
      // The id has to match the bulletStopCollider reference in the Door component. The box stands
      // just in front of the door's origin, from -0.45 to -0.15.
      Json doorChildren = Json::array(
          {{{"id", "door_bulletstop"}, {"name", "Bullet Stop"}, {"tag", "BulletBarrier"},
            {"components", Json::array({Box({0, kCorridorHeight * 0.5f, -0.3f}, {kCorridorWidth + 0.2f, kCorridorHeight + 0.2f, 0.3f}, true)})}}});
      if (hasClip) {
        // This trigger lies six units ahead of the one on the door itself, 14 before the door at
        // the default lead, so the clip starts before the leaves begin to slide.
        doorChildren.push_back({{"name", "Open Trigger"},
                                {"components", Json::array({Box({0, kCorridorHeight * 0.5f, -lead - 6.0f},
                                                                {kCorridorWidth + 0.2f, kCorridorHeight + 0.2f, 0.5f}, true),
                                                            {{"type", "AnimTrigger"}, {"animator", {{"ref", "door"}, {"component", "Animator"}}}}})}});
        // The start trigger shares its position with the extra box on the door, so clip and leaves
        // are set off at the same point.
        if (startTrigger)
          doorChildren.push_back({{"name", "Start Open Trigger"},
                                  {"components", Json::array({Box({0, kCorridorHeight * 0.5f, -startLead},
                                                                  {kCorridorWidth + 0.2f, kCorridorHeight + 0.2f, 0.5f}, true),
                                                              {{"type", "AnimTrigger"}, {"animator", {{"ref", "door"}, {"component", "Animator"}}}}})}});
        // The door's own controller: closed until "OpenDoor", then its frame plays the open clip once, whose
        // event sounds the heavy latch.
        Json events = Json::array();
        // Without "soundTime" the event list stays empty and the clip plays without calling
        // DoorSound.
        if (d.contains("soundTime"))
          events.push_back({{"time", d["soundTime"]}, {"function", "DoorSound"}});
        // "Open" has no transition of its own, so once the trigger has fired the controller does
        // not return to "Closed".
        Json ctrl = {{"parameters", Json::array({{{"name", "OpenDoor"}, {"type", "Trigger"}}})},
                     {"clips", {{clip, {{"source", "resources/" + ModelLibrary::ModelResource(*dm) + ".glb"},
                                        {"animation", clip}, {"loop", false}, {"events", events}}}}},
                     {"layers", Json::array({{{"name", "Base Layer"},
                                              {"defaultState", "Closed"},
                                              {"states", Json::array({{{"name", "Closed"},
                                                                       {"transitions", Json::array({{{"to", "Open"},
                                                                                                     {"conditions", Json::array({{{"parameter", "OpenDoor"}, {"mode", "If"}}})},
                                                                                                     {"duration", 0}}})}},
                                                                      {{"name", "Open"}, {"clip", clip}}})}}})}};
        // The path repeats the controller name under "resources", with the suffix added.
        ctx_.WriteJson(result.stage / "resources" / (controller + ".controller.json"), ctrl);
      }
      children.push_back({{"id", "door"}, {"name", "Door"}, {"position", {0, 0, d.value("z", 10.0f)}}, {"model", doorModel},
                          {"modelNodes", nodes}, {"components", doorComponents}, {"children", doorChildren}});
    }
    // Assigning copies the array, so this has to wait until the door has been added; the same goes
    // for pushing the patch into the objects.
    patch["children"] = children;
    objects.push_back(patch);
    active.push_back({{"ref", id}});
    if (isSpecial) special.push_back({{"ref", id}});
    triggers.push_back({{"ref", triggerId}});
    z += length;
  }
  // The holder goes to the front, ahead of the patches. The Door's _patchHolder reference depends
  // on its id.
  objects.insert(objects.begin(), Json{{"id", "holder"}, {"name", "PatchHolder"},
                                       {"components", Json::array({{{"type", "PatchHolder"},
                                                                    {"ActivePatches", active},
                                                                    {"SpecialPatches", special},
                                                                    {"Triggers", triggers},
                                                                    {"isFirstEnvironment", desc.value("isFirstEnvironment", false)}}})}});
  // The description's extra objects are appended as they stand, in scene coordinates, since they
  // belong to no patch.
  if (desc.contains("objects") && desc["objects"].is_array())
    for (const Json& o : desc["objects"]) objects.push_back(o);

  Json scene = {{"objects", objects}};
  if (desc.contains("renderSettings")) scene["renderSettings"] = desc["renderSettings"];
  // Until this call the patches only name their models. It fills usedModels, and it has to come
  // before CollectMaterials, which looks for MeshRenderer components.
  models_.ExpandDocument(scene, where, &usedModels);

  // Everything the scene names goes into the bundle with it: the environment's models, and the materials
  // they use, so the bundle stands on its own.
  for (const std::string& id : usedModels) models_.Write(*models_.Find(id), result.stage);
  std::vector<std::string> materials;
  CollectMaterials(scene, materials);
  models_.WriteMaterials(result.stage, materials);
  ctx_.WriteJson(result.stage / result.sceneAsset, scene);
  // The count covers everything the shared context has reported so far, so an error from an
  // earlier step also makes this false, even though the files were written.
  return ctx_.errors() == 0;
}

}  // namespace skybuild
