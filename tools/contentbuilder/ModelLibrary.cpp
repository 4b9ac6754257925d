/*
 * Reads a material palette and JSON model descriptions, writes them as mesh, material and
 * controller files, and replaces model references in scene-like documents with the objects they
 * stand for. The palette has to be loaded first, because a part naming an unknown material makes
 * its model fail. Load builds a ModelInfo from nodes, parts and animations and stores it under its
 * id; Write and Expand then work from that stored model. Both use the same resource names, which
 * is what connects an expanded object to its files. Problems are reported through ctx_, and many
 * are reported without stopping the work.
 */
#include "tools/contentbuilder/ModelLibrary.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

namespace skybuild {

namespace {

constexpr float kMaxRotationStep = 60.0f;  // degrees between rotation keys, so slerp never takes the short way

// These four readers treat a missing key and a value of the wrong type alike: the fallback is
// returned and nothing is reported.
float F(const Json& j, const char* key, float fallback) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<float>() : fallback;
}
int I(const Json& j, const char* key, int fallback) {
  auto it = j.find(key);
  // A number written with a fraction, such as 20.0, is not an integer to the JSON library and
  // gives the fallback.
  return it != j.end() && it->is_number_integer() ? it->get<int>() : fallback;
}
bool B(const Json& j, const char* key, bool fallback) {
  auto it = j.find(key);
  return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
}
std::string S(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Changes one diagonal entry, so it depends on a new Matrix4x4 being the identity.
Matrix4x4 MirrorMatrix(int axis) {
  Matrix4x4 m;
  m.at(axis, axis) = -1;
  return m;
}

Json Vec(Vector3 v) { return Json::array({v.x, v.y, v.z}); }

// Also reads prism outlines, whose caller checks for a third point itself. Points read before a
// bad one stay in out, so the result is usable only on true.
bool ReadProfile(const Json& j, std::vector<Vector2>& out) {
  if (!j.is_array()) return false;
  for (const Json& e : j) {
    Vector2 p;
    if (!ReadVector2(e, p)) return false;
    out.push_back(p);
  }
  return out.size() >= 2;
}

}  // namespace

// ---- palette -------------------------------------------------------------------------------------

bool ModelLibrary::LoadPalette(const fs::path& file) {
  Json doc = ctx_.ReadJson(file);
  if (!doc.is_object()) {
    // A discarded document is the JSON library's mark for text that did not parse; it is not
    // reported again here.
    if (!doc.is_discarded()) ctx_.Error(file.string(), "the palette must be an object of materials");
    return false;
  }
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const Json& j = it.value();
    const std::string where = fmt::format("{}: material '{}'", file.string(), it.key());
    if (!j.is_object()) {
      // One bad entry does not cost the rest of the palette. A bad colour is milder still: it is
      // reported and the material is kept.
      ctx_.Error(where, "expected an object");
      continue;
    }
    MaterialDef m;
    m.name = it.key();
    if (j.contains("color") && !ReadColor(j["color"], m.color)) ctx_.Error(where, "\"color\" is not a colour");
    if (j.contains("emission") && !ReadColor(j["emission"], m.emission)) ctx_.Error(where, "\"emission\" is not a colour");
    m.emissionIntensity = F(j, "intensity", 1.0f);
    m.shader = S(j, "shader");
    // Must come after the colour is read, because its alpha sets the default: alpha 0.5 without a
    // "transparent" key makes the material transparent.
    m.transparent = B(j, "transparent", m.color.a < 1.0f);
    // rfind with position 0 matches at the start only, so this is a prefix test on the shader
    // name.
    m.unlit = m.shader.rfind("Unlit/", 0) == 0 || m.shader.rfind("Particles/", 0) == 0;
    // A later palette file replaces a material of the same name.
    palette_[m.name] = m;
  }
  return true;
}

// Returns a pointer into palette_, not a copy, or null for an unknown name; ReadPart and Expand
// use the null as their existence check.
const MaterialDef* ModelLibrary::FindMaterial(const std::string& name) const {
  auto it = palette_.find(name);
  return it == palette_.end() ? nullptr : &it->second;
}

Json ModelLibrary::MaterialFile(const MaterialDef& m) {
  // An explicit shader wins over the transparent flag, which matters only when choosing between
  // the two defaults.
  std::string shader = m.shader.empty() ? (m.transparent ? "Standard (Transparent)" : "Standard") : m.shader;
  Json j = {{"shader", shader}, {"color", Json::array({m.color.r, m.color.g, m.color.b, m.color.a})}};
  // Black emission is left out together with its intensity, so the intensity has no effect without
  // an emission colour. The emission's own alpha is ignored and written as 1.
  if (m.emission.r > 0 || m.emission.g > 0 || m.emission.b > 0) {
    j["colors"] = {{"EmissionColor", Json::array({m.emission.r, m.emission.g, m.emission.b, 1.0})}};
    j["floats"] = {{"_EmissionIntencity", m.emissionIntensity}};
  }
  return j;
}

void ModelLibrary::WriteMaterials(const fs::path& root, const std::vector<std::string>& names) const {
  for (const auto& [name, m] : palette_) {
    // An empty list means the whole palette. A name the palette lacks is passed over without a
    // message.
    if (!names.empty() && std::find(names.begin(), names.end(), name) == names.end()) continue;
    ctx_.WriteJson(root / "resources" / "materials" / (name + ".mat.json"), MaterialFile(m));
  }
}

// ---- reading models ------------------------------------------------------------------------------

void ModelLibrary::LoadFolder(const fs::path& folder, const std::string& prefix) {
  // The id is the prefix plus the relative path without this suffix: "props/crate.model.json"
  // under the prefix "x/" becomes "x/props/crate". A model that fails to load does not stop the
  // others.
  const std::string suffix = ".model.json";
  for (const std::string& rel : ctx_.ListFiles(folder, suffix)) {
    Load(folder / rel, prefix + rel.substr(0, rel.size() - suffix.size()));
  }
}

// The pointer refers to the stored model. Loading the same id again replaces that model, so do not
// hold the pointer across a Load.
const ModelInfo* ModelLibrary::Find(const std::string& id) const {
  auto it = models_.find(id);
  return it == models_.end() ? nullptr : it->second.get();
}

// Builds the model on the side and stores it as the last step, so a failed load leaves an earlier
// model of that id in place. Nodes come before animations because channels look their nodes up by
// name.
bool ModelLibrary::Load(const fs::path& file, const std::string& id) {
  Json doc = ctx_.ReadJson(file);
  if (doc.is_discarded()) return false;
  const std::string where = file.string();
  if (!doc.is_object() || !doc.contains("nodes") || !doc["nodes"].is_array() || doc["nodes"].empty()) {
    ctx_.Error(where, "a model needs a non-empty \"nodes\" list");
    return false;
  }
  auto model = std::make_unique<ModelInfo>();
  model->id = id;
  model->file = where;
  model->asset = B(doc, "asset", false);
  model->bundle = S(doc, "bundle");
  // Without a slash find_last_of returns npos, and adding 1 wraps to 0, so the whole id becomes
  // the name.
  model->def.name = id.substr(id.find_last_of('/') + 1);
  for (const Json& n : doc["nodes"]) {
    // ReadNode adds a node ahead of its children, so the count before the call is the index of the
    // new root.
    size_t before = model->def.nodes.size();
    if (!ReadNode(n, *model, -1, Matrix4x4::identity(), where)) return false;
    model->def.roots.push_back(static_cast<int>(before));
  }
  // Channels, "modelNodes" overrides and mesh file names all address a node by name alone, so a
  // duplicate would make them ambiguous.
  std::set<std::string> names;
  for (const NodeDef& n : model->def.nodes) {
    if (!names.insert(n.name).second) {
      ctx_.Error(where, fmt::format("node name '{}' is used twice; names must be unique within a model", n.name));
      return false;
    }
  }
  // Every material a mesh names goes into the model, so whole-model files carry their own materials.
  for (const MeshData& mesh : model->def.meshes)
    for (const MeshData::Submesh& s : mesh.submeshes)
      if (model->def.FindMaterial(s.material) < 0) model->def.materials.push_back(*FindMaterial(s.material));
  if (doc.contains("animations")) {
    if (!doc["animations"].is_array()) {
      ctx_.Error(where, "\"animations\" must be a list");
      return false;
    }
    for (const Json& a : doc["animations"])
      if (!ReadAnimation(a, *model, where)) return false;
  }
  models_[id] = std::move(model);
  return true;
}

// Adds the node and then its subtree, depth first. A bad position, rotation or scale is reported
// and reading goes on, while a bad part or child list fails the whole model.
bool ModelLibrary::ReadNode(const Json& j, ModelInfo& model, int parent, const Matrix4x4& parentToRoot,
                            const std::string& where) {
  if (!j.is_object() || S(j, "name").empty()) {
    ctx_.Error(where, "every node needs a \"name\"");
    return false;
  }
  NodeDef node;
  node.name = S(j, "name");
  const std::string at = fmt::format("{}: node '{}'", where, node.name);
  if (j.contains("position") && !ReadVector3(j["position"], node.position)) ctx_.Error(at, "bad \"position\"");
  if (j.contains("rotation") && !ReadRotation(j["rotation"], node.rotation)) ctx_.Error(at, "bad \"rotation\"");
  if (j.contains("scale") && !ReadVector3(j["scale"], node.scale)) ctx_.Error(at, "bad \"scale\"");
  if (j.contains("parts")) {
    if (!j["parts"].is_array()) {
      ctx_.Error(at, "\"parts\" must be a list");
      return false;
    }
    MeshData mesh;
    for (const Json& p : j["parts"])
      if (!ReadPart(p, mesh, at)) return false;
    // Parts that leave no vertices give the node no mesh, so mesh stays -1 and no file or renderer
    // is made for it.
    if (!mesh.empty()) {
      // The index is the size before the push; meshes and meshNames grow together so that one
      // index serves both.
      node.mesh = static_cast<int>(model.def.meshes.size());
      model.def.meshes.push_back(std::move(mesh));
      model.def.meshNames.push_back(node.name);
    }
  }
  const int index = static_cast<int>(model.def.nodes.size());
  model.def.nodes.push_back(node);
  // The parent is reached by index because adding nodes can move the vector's storage, which would
  // break a reference kept across the recursion.
  if (parent >= 0) model.def.nodes[parent].children.push_back(index);
  Matrix4x4 toRoot = parentToRoot * Matrix4x4::TRS(node.position, node.rotation, node.scale);
  if (j.contains("children")) {
    if (!j["children"].is_array()) {
      ctx_.Error(at, "\"children\" must be a list");
      return false;
    }
    for (const Json& c : j["children"])
      if (!ReadNode(c, model, index, toRoot, where)) return false;
  }
  return true;
}

// Builds the shape once, works out a matrix for each copy, and appends the shape once per matrix.
// The order is fixed: the part's own placement, then the array, then the mirrors.
bool ModelLibrary::ReadPart(const Json& j, MeshData& mesh, const std::string& where) {
  if (!j.is_object()) {
    ctx_.Error(where, "a part must be an object");
    return false;
  }
  const std::string shape = S(j, "shape");
  const std::string material = S(j, "material");
  // Load later dereferences FindMaterial for the materials in the meshes without checking, and
  // relies on this refusal.
  if (!FindMaterial(material)) {
    ctx_.Error(where, fmt::format("part '{}' uses material '{}', which the palette does not have", shape, material));
    return false;
  }
  ShapeMesh m;
  const int segments = I(j, "segments", 20);
  if (shape == "box") {
    Vector3 size{1, 1, 1};
    if (j.contains("size") && !ReadVector3(j["size"], size)) ctx_.Error(where, "box: bad \"size\"");
    m = shapes::Box(size, F(j, "bevel", 0.0f));
  } else if (shape == "cylinder" || shape == "cone") {
    float r = F(j, "radius", 0.5f);
    // Cylinder and cone differ only in the default top radius. "radius" sets the default of both
    // ends of a cylinder, but just the bottom of a cone.
    float bottom = F(j, "bottom", r), top = F(j, "top", shape == "cone" ? 0.0f : r);
    m = shapes::Cylinder(bottom, top, F(j, "height", 1.0f), segments, F(j, "bevel", 0.0f), B(j, "smooth", true));
  } else if (shape == "sphere") {
    // Rings follow the segment count unless given: 20 segments give 12 rings.
    m = shapes::Sphere(F(j, "radius", 0.5f), segments, I(j, "rings", segments / 2 + 2));
  } else if (shape == "capsule") {
    m = shapes::Capsule(F(j, "radius", 0.25f), F(j, "height", 1.0f), segments, I(j, "rings", 8));
  } else if (shape == "torus") {
    m = shapes::Torus(F(j, "radius", 0.5f), F(j, "tube", 0.1f), segments, I(j, "sides", 10), F(j, "arc", 360.0f));
  } else if (shape == "lathe") {
    std::vector<Vector2> profile;
    // A missing key reads as null, which ReadProfile refuses like any other value that is not a
    // list.
    if (!ReadProfile(j.value("profile", Json()), profile)) {
      ctx_.Error(where, "lathe: \"profile\" must list at least two [radius, y] points");
      return false;
    }
    m = shapes::Lathe(profile, segments, B(j, "smooth", true));
  } else if (shape == "prism") {
    std::vector<Vector2> outline;
    if (!ReadProfile(j.value("outline", Json()), outline) || outline.size() < 3) {
      ctx_.Error(where, "prism: \"outline\" must list at least three [x, y] points");
      return false;
    }
    m = shapes::Prism(outline, F(j, "depth", 0.1f));
  } else if (shape == "tube") {
    m = shapes::Tube(F(j, "outer", 0.5f), F(j, "inner", 0.4f), F(j, "height", 1.0f), segments);
  } else {
    ctx_.Error(where, fmt::format("unknown shape '{}'", shape));
    return false;
  }
  Vector3 at, scale{1, 1, 1};
  Quaternion rot = Quaternion::identity();
  if (j.contains("at") && !ReadVector3(j["at"], at)) ctx_.Error(where, "bad \"at\"");
  if (j.contains("rotate") && !ReadRotation(j["rotate"], rot)) ctx_.Error(where, "bad \"rotate\"");
  if (j.contains("scale") && !ReadVector3(j["scale"], scale)) ctx_.Error(where, "bad \"scale\"");
  const Matrix4x4 base = Matrix4x4::TRS(at, rot, scale);

  std::vector<Matrix4x4> copies;
  int count = 1;
  Vector3 offset, stepEuler;
  if (j.contains("array")) {
    const Json& a = j["array"];
    // A count of zero or less still places the part once.
    count = std::max(1, I(a, "count", 1));
    if (a.contains("offset") && !ReadVector3(a["offset"], offset)) ctx_.Error(where, "array: bad \"offset\"");
    if (a.contains("rotate") && !ReadVector3(a["rotate"], stepEuler)) ctx_.Error(where, "array: bad \"rotate\"");
  }
  for (int i = 0; i < count; ++i) {
    float k = static_cast<float>(i);
    // The array step is applied after the part's own placement, so its rotation swings the part
    // around the node's origin instead of turning it in place. With "at" [1, 0, 0], a count of 6
    // and "rotate" [0, 60, 0], six copies stand on a circle of radius 1. Copy 0 has a zero step
    // and is the part itself.
    copies.push_back(Matrix4x4::TRS(offset * k, Quaternion::Euler(stepEuler * k), Vector3::one()) * base);
  }
  for (char axis : S(j, "mirror")) {
    int a = axis == 'x' ? 0 : axis == 'y' ? 1 : axis == 'z' ? 2 : -1;
    if (a < 0) {
      ctx_.Error(where, "\"mirror\" takes the letters x, y and z");
      continue;
    }
    // Each letter doubles what is there, so an array of 3 with "xz" grows to 6 and then 12 copies.
    // The size is fixed first because the loop adds to the list it reads.
    size_t n = copies.size();
    for (size_t i = 0; i < n; ++i) copies.push_back(MirrorMatrix(a) * copies[i]);
  }
  // Mirrored matrices have a negative determinant, which Append uses to turn the triangles back.
  for (const Matrix4x4& t : copies) mesh.Append(m, t, material);
  return true;
}

// A channel is a "spin", "bob" or "pulse", tried in that order, or else a list of explicit keys.
// The three short forms are sampled into ordinary keys around the node's rest pose, so the writer
// sees one kind of channel.
bool ModelLibrary::ReadAnimation(const Json& j, ModelInfo& model, const std::string& where) {
  AnimationDef anim;
  anim.name = S(j, "name");
  anim.loop = B(j, "loop", false);
  const std::string at = fmt::format("{}: animation '{}'", where, anim.name);
  if (anim.name.empty() || !j.contains("channels") || !j["channels"].is_array()) {
    ctx_.Error(at, "an animation needs a \"name\" and a \"channels\" list");
    return false;
  }
  auto findNode = [&](const std::string& name) {
    // The first match is the sole one, since Load has already refused duplicate names.
    for (size_t i = 0; i < model.def.nodes.size(); ++i)
      if (model.def.nodes[i].name == name) return static_cast<int>(i);
    return -1;
  };
  for (const Json& c : j["channels"]) {
    ChannelDef ch;
    ch.node = findNode(S(c, "node"));
    if (ch.node < 0) {
      ctx_.Error(at, fmt::format("channel names node '{}', which the model does not have", S(c, "node")));
      return false;
    }
    const NodeDef& node = model.def.nodes[ch.node];
    const float duration = F(c, "duration", 1.0f);
    Vector3 v;
    if (c.contains("spin") && ReadVector3(c["spin"], v)) {
      // A turn about the node's own axes, cut into steps small enough that interpolation keeps the direction.
      float biggest = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
      // A spin of [0, 360, 0] takes 360 / 60 = 6 steps and so 7 keys. At least two steps are made
      // even for a small turn.
      int steps = std::max(2, static_cast<int>(std::ceil(biggest / kMaxRotationStep)));
      ch.path = ChannelPath::Rotation;
      for (int i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps;
        Quaternion q = node.rotation * Quaternion::Euler(v * t);
        ch.times.push_back(duration * t);
        ch.values.push_back({q.x, q.y, q.z, q.w});
      }
    } else if (c.contains("bob") && ReadVector3(c["bob"], v)) {
      ch.path = ChannelPath::Translation;
      // Thirteen keys over one sine wave. Twelve divides by four, so the peaks fall on keys: +v at
      // key 3 and -v at key 9, with the rest position at both ends so that a loop joins up.
      const int steps = 12;
      for (int i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps;
        Vector3 p = node.position + v * std::sin(t * 6.2831853f);
        ch.times.push_back(duration * t);
        ch.values.push_back({p.x, p.y, p.z, 0});
      }
    } else if (c.contains("pulse") && c["pulse"].is_number()) {
      ch.path = ChannelPath::Scale;
      const float amount = c["pulse"].get<float>();
      const int steps = 8;
      for (int i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps;
        // The wave multiplies the rest scale, so proportions are kept: an amount of 0.1 reaches
        // 1.1 times at key 2 and 0.9 times at key 6.
        Vector3 s = node.scale * (1.0f + amount * std::sin(t * 6.2831853f));
        ch.times.push_back(duration * t);
        ch.values.push_back({s.x, s.y, s.z, 0});
      }
    } else {
      const std::string path = S(c, "path");
      // Unknown names fall to Translation here for a moment; the check that follows refuses them
      // before the channel is used.
      ch.path = path == "rotation" ? ChannelPath::Rotation : path == "scale" ? ChannelPath::Scale : ChannelPath::Translation;
      if (path != "rotation" && path != "scale" && path != "position" && path != "translation") {
        ctx_.Error(at, fmt::format("channel path '{}' is not position, rotation or scale", path));
        return false;
      }
      // Stepped keys are available to explicit channels only; the sampled forms keep the default
      // of false.
      ch.step = S(c, "interpolation") == "step";
      const Json& times = c.value("times", Json());
      const Json& values = c.value("values", Json());
      if (!times.is_array() || !values.is_array() || times.size() != values.size() || times.empty()) {
        ctx_.Error(at, "a channel needs \"times\" and \"values\" of the same, non-zero length");
        return false;
      }
      Vector3 lastEuler;
      for (size_t i = 0; i < times.size(); ++i) {
        if (!times[i].is_number()) {
          ctx_.Error(at, "key times must be numbers");
          return false;
        }
        float t = times[i].get<float>();
        // Times must rise strictly. The last stored time is that of the previous source key,
        // because inserted keys go in ahead of the key they lead to.
        if (!ch.times.empty() && t <= ch.times.back()) {
          ctx_.Error(at, "key times must increase");
          return false;
        }
        // Three numbers are read as Euler angles; other rotation values go to ReadRotation below.
        if (ch.path == ChannelPath::Rotation && values[i].is_array() && values[i].size() == 3 &&
            ReadVector3(values[i], v)) {
          // Euler keys far apart are split so each step turns less than kMaxRotationStep.
          if (i > 0) {
            Vector3 d = v - lastEuler;
            float biggest = std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
            // From [0, 0, 0] at time 0 to [0, 180, 0] at time 1 this is 3, so keys of 60 and 120
            // degrees are added at 1/3 and 2/3. A change of 60 degrees or less gives 1 or 0 and
            // adds nothing.
            int steps = static_cast<int>(std::ceil(biggest / kMaxRotationStep));
            float t0 = ch.times.back();
            for (int s = 1; s < steps; ++s) {
              float f = static_cast<float>(s) / steps;
              Quaternion q = Quaternion::Euler(lastEuler + d * f);
              ch.times.push_back(t0 + (t - t0) * f);
              ch.values.push_back({q.x, q.y, q.z, q.w});
            }
          }
          lastEuler = v;
          Quaternion q = Quaternion::Euler(v);
          ch.times.push_back(t);
          ch.values.push_back({q.x, q.y, q.z, q.w});
        } else if (ch.path == ChannelPath::Rotation) {
          Quaternion q;
          if (!ReadRotation(values[i], q)) {
            ctx_.Error(at, "rotation keys are Euler angles or quaternions");
            return false;
          }
          ch.times.push_back(t);
          ch.values.push_back({q.x, q.y, q.z, q.w});
        } else {
          if (!ReadVector3(values[i], v)) {
            ctx_.Error(at, "position and scale keys are [x, y, z]");
            return false;
          }
          ch.times.push_back(t);
          ch.values.push_back({v.x, v.y, v.z, 0});
        }
      }
    }
    anim.channels.push_back(std::move(ch));
  }
  if (j.contains("events")) {
    if (!j["events"].is_array()) {
      ctx_.Error(at, "\"events\" must be a list of {\"time\", \"function\"}");
      return false;
    }
    // Kept as raw JSON under the clip's name; DefaultController copies it into the clip unchanged.
    model.events[anim.name] = j["events"];
  }
  model.def.animations.push_back(std::move(anim));
  return true;
}

// ---- writing -------------------------------------------------------------------------------------

std::string ModelLibrary::MeshResource(const ModelInfo& model, const NodeDef& node) {
  // Must match the path Write uses for the node's own file, less the "resources" folder and the
  // ".glb" ending.
  return "models/" + model.id + "/" + node.name;
}

std::vector<std::string> ModelLibrary::MaterialsOf(const ModelInfo& model) const {
  std::vector<std::string> names;
  for (const MaterialDef& m : model.def.materials) names.push_back(m.name);
  return names;
}

// Each node with a mesh gets its own file for mesh filters to load. The whole model is written as
// well when it is marked as an asset, or without meshes when it merely has animations to offer as
// clips.
void ModelLibrary::Write(const ModelInfo& model, const fs::path& root) const {
  const fs::path models = root / "resources" / "models";
  for (const NodeDef& node : model.def.nodes) {
    if (node.mesh < 0) continue;
    ModelDef single = SingleMeshModel(node.name, model.def.meshes[node.mesh], model.def.materials);
    ctx_.WriteIfChanged(models / model.id / (node.name + ".glb"), WriteGlb(single));
  }
  if (model.asset) {
    ctx_.WriteIfChanged(models / (model.id + ".glb"), WriteGlb(model.def, true));
  } else if (!model.def.animations.empty()) {
    ctx_.WriteIfChanged(models / (model.id + ".glb"), WriteGlb(model.def, false));
  }
  // The guard matters to DefaultController, which takes the first animation without checking that
  // there is one.
  if (!model.def.animations.empty()) ctx_.WriteJson(root / "resources" / (ControllerResource(model) + ".controller.json"), DefaultController(model));
}

Json ModelLibrary::DefaultController(const ModelInfo& model) {
  // One state per clip, the first playing from the start: enough for things that simply move, and any other
  // clip can be played by name.
  Json clips = Json::object(), states = Json::array();
  for (const AnimationDef& a : model.def.animations) {
    // The source has to name the whole-model file, since the files made for single nodes carry no
    // animations.
    clips[a.name] = {{"source", "resources/" + ModelResource(model) + ".glb"}, {"animation", a.name}, {"loop", a.loop}};
    if (auto e = model.events.find(a.name); e != model.events.end()) clips[a.name]["events"] = e->second;
    states.push_back({{"name", a.name}, {"clip", a.name}});
  }
  return {{"parameters", Json::array()},
          {"clips", clips},
          {"layers", Json::array({{{"name", "Base Layer"}, {"defaultState", model.def.animations.front().name}, {"states", states}}})}};
}

// ---- expansion -----------------------------------------------------------------------------------

Json ModelLibrary::NodeObject(const ModelInfo& model, int index, const Json& overrides, const Json& swaps) const {
  // Builds the object for one node and, by recursion, its subtree. A pose part that is at its
  // default is left out of the result.
  const NodeDef& n = model.def.nodes[index];
  Json o = {{"name", n.name}};
  if (n.position.sqrMagnitude() > 0) o["position"] = Vec(n.position);
  // Both w = 1 and w = -1 mean no rotation, hence the absolute value. The tolerance also drops
  // turns smaller than about 0.16 degrees.
  if (std::fabs(n.rotation.w) < 0.999999f) o["rotation"] = {n.rotation.x, n.rotation.y, n.rotation.z, n.rotation.w};
  if (n.scale.x != 1 || n.scale.y != 1 || n.scale.z != 1) o["scale"] = Vec(n.scale);
  Json components = Json::array();
  if (n.mesh >= 0) {
    Json materials = Json::array();
    // One entry per submesh in submesh order, so the list lines up with the mesh's material
    // groups. A swap changes the name here and leaves the mesh file alone.
    for (const MeshData::Submesh& s : model.def.meshes[n.mesh].submeshes) {
      std::string name = s.material;
      if (swaps.is_object() && swaps.contains(name) && swaps[name].is_string()) name = swaps[name].get<std::string>();
      materials.push_back("materials/" + name);
    }
    components.push_back({{"type", "MeshFilter"}, {"mesh", MeshResource(model, n)}});
    components.push_back({{"type", "MeshRenderer"}, {"materials", materials}});
  }
  Json children = Json::array();
  for (int c : n.children) children.push_back(NodeObject(model, c, overrides, swaps));
  // Overrides add to a node and cannot move it: four plain keys are copied, components go after
  // the mesh pair, and children after the model's own. Other keys are ignored.
  if (auto it = overrides.find(n.name); it != overrides.end() && it->is_object()) {
    for (const char* key : {"id", "tag", "layer", "active"})
      if (it->contains(key)) o[key] = (*it)[key];
    if (it->contains("components") && (*it)["components"].is_array())
      for (const Json& c : (*it)["components"]) components.push_back(c);
    if (it->contains("children") && (*it)["children"].is_array())
      for (const Json& c : (*it)["children"]) children.push_back(c);
  }
  if (!components.empty()) o["components"] = components;
  if (!children.empty()) o["children"] = children;
  return o;
}

// Replaces "model" with the model's nodes as children, keeping the object and its other keys, so
// its transform places the whole model. An early return on an error leaves the "model" keys in the
// object.
void ModelLibrary::Expand(Json& object, const std::string& where, std::vector<std::string>* used) const {
  if (!object.is_object()) return;
  // The object's own children are expanded before generated ones join them, so each is visited
  // once.
  if (object.contains("children") && object["children"].is_array())
    for (Json& c : object["children"]) Expand(c, where, used);
  auto it = object.find("model");
  if (it == object.end()) return;
  if (!it->is_string()) {
    ctx_.Error(where, "\"model\" must name a model");
    return;
  }
  const std::string id = it->get<std::string>();
  const ModelInfo* model = Find(id);
  if (!model) {
    ctx_.Error(where, fmt::format("there is no model '{}'", id));
    return;
  }
  // Collects each id once across calls that share the list; null means the caller does not want
  // it.
  if (used && std::find(used->begin(), used->end(), id) == used->end()) used->push_back(id);
  // A copy, so the expansion of override children below works on it and not on the object.
  Json overrides = object.value("modelNodes", Json::object());
  if (!overrides.is_object()) {
    ctx_.Error(where, "\"modelNodes\" must be an object keyed by node name");
    overrides = Json::object();
  }
  for (auto o = overrides.begin(); o != overrides.end(); ++o) {
    bool found = false;
    for (const NodeDef& n : model->def.nodes) found = found || n.name == o.key();
    // Reported without stopping; NodeObject looks overrides up by node name, so this entry is not
    // used.
    if (!found) ctx_.Error(where, fmt::format("model '{}' has no node '{}' to add to", id, o.key()));
    // Children added to a node may name models themselves, and NodeObject copies them as they are,
    // so they have to be expanded beforehand.
    if (o.value().is_object() && o.value().contains("children"))
      for (Json& c : o.value()["children"]) Expand(c, where, used);
  }
  // "modelMaterials": {"<material>": "<replacement>"} recolours this placement only.
  const Json swaps = object.value("modelMaterials", Json::object());
  for (auto m = swaps.begin(); m != swaps.end(); ++m)
    if (!m.value().is_string() || !FindMaterial(m.value().get<std::string>()))
      ctx_.Error(where, fmt::format("\"modelMaterials\" swaps '{}' for a material the palette does not have", m.key()));
  Json generated = Json::array();
  // Generated nodes come first and the object's own children follow, so existing children shift to
  // later positions.
  for (int r : model->def.roots) generated.push_back(NodeObject(*model, r, overrides, swaps));
  if (object.contains("children") && object["children"].is_array())
    for (const Json& c : object["children"]) generated.push_back(c);
  object["children"] = generated;
  if (auto a = object.find("animator"); a != object.end()) {
    if (a->is_boolean() && a->get<bool>() && model->def.animations.empty()) {
      ctx_.Error(where, fmt::format("model '{}' has no animations for an animator to play", id));
    } else if ((a->is_boolean() && a->get<bool>()) || a->is_string()) {
      Json animator = {{"type", "Animator"},
                       {"runtimeAnimatorController", a->is_string() ? a->get<std::string>() : ControllerResource(*model)}};
      if (!object.contains("components")) object["components"] = Json::array();
      object["components"].push_back(animator);
    }
    object.erase("animator");
  }
  // With these keys gone the object is plain, and expanding it again changes nothing.
  object.erase("model");
  object.erase("modelNodes");
  object.erase("modelMaterials");
}

void ModelLibrary::ExpandDocument(Json& doc, const std::string& where, std::vector<std::string>* used) const {
  // A document with an "objects" list has each entry expanded; otherwise the document itself is
  // taken as a single object.
  if (doc.is_object() && doc.contains("objects") && doc["objects"].is_array()) {
    for (Json& o : doc["objects"]) Expand(o, where, used);
  } else {
    Expand(doc, where, used);
  }
}

}  // namespace skybuild
