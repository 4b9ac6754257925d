/*
 * Serialises a model as a binary glTF 2.0 file: a 12-byte header, a JSON chunk, and a binary chunk
 * when there is data for one. WriteGlb appends vertices, indices and animation keys to one Buffer,
 * and records each run of bytes as a view and an accessor that the JSON refers to by index. Arrays
 * are therefore written in the model's own order, so its node, mesh and material indices stay
 * valid. Coordinates pass from the engine's axes to glTF's on the way. SingleMeshModel wraps a
 * lone mesh in the structure the writer takes.
 */
#include "tools/contentbuilder/GlbWriter.h"

#include <cstring>

#include <nlohmann/json.hpp>

namespace skybuild {

namespace {

using Json = nlohmann::ordered_json;

// glTF borrows OpenGL's enum values for component types and buffer targets.
constexpr int kFloat = 5126;
constexpr int kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;

// The mirror between the engine's axes and glTF's: x changes sign (it is its own inverse).
Vector3 Mirror(Vector3 p) { return {-p.x, p.y, p.z}; }
// Mirroring x leaves a turn about x as it is and reverses turns about y and z: 90 degrees about y
// becomes -90.
Quaternion Mirror(Quaternion q) { return {q.x, -q.y, -q.z, q.w}; }

// The file's binary data, built up view by view. Each view starts on a multiple of four, as glTF
// asks for float and 32-bit index data.
class Buffer {
 public:
  // Appends raw bytes as a new buffer view and returns its index.
  int View(const void* data, size_t bytes, int target, Json& views) {
    while (bin_.size() % 4 != 0) bin_.push_back('\0');
    // The offset is read after the padding and before the append: with 6 bytes held, two zeros are
    // added and the view starts at 8.
    Json v = {{"buffer", 0}, {"byteOffset", bin_.size()}, {"byteLength", bytes}};
    // Callers pass 0 for animation data, which is neither vertex nor index data, and the key is
    // then left out.
    if (target != 0) v["target"] = target;
    bin_.append(static_cast<const char*>(data), bytes);
    views.push_back(v);
    return static_cast<int>(views.size() - 1);
  }
  const std::string& bytes() const { return bin_; }

 private:
  std::string bin_;
};

int Accessor(Json& accessors, int view, int componentType, size_t count, const char* type) {
  accessors.push_back({{"bufferView", view}, {"componentType", componentType}, {"count", count}, {"type", type}});
  return static_cast<int>(accessors.size() - 1);
}

Json ColorArray(Color c, bool alpha) {
  Json a = Json::array({c.r, c.g, c.b});
  if (alpha) a.push_back(c.a);
  return a;
}

// Pads the data first, so the stored length includes the padding: 13 bytes go out as 16. JSON is
// padded with spaces to remain valid text, binary data with zeros.
void AppendChunk(std::string& out, uint32_t type, std::string data, char pad) {
  while (data.size() % 4 != 0) data.push_back(pad);
  uint32_t length = static_cast<uint32_t>(data.size());
  out.append(reinterpret_cast<const char*>(&length), 4);
  out.append(reinterpret_cast<const char*>(&type), 4);
  out += data;
}

}  // namespace

int ModelDef::FindMaterial(const std::string& name) const {
  for (size_t i = 0; i < materials.size(); ++i)
    if (materials[i].name == name) return static_cast<int>(i);
  return -1;
}

std::string WriteGlb(const ModelDef& model, bool includeMeshes) {
  Json doc;
  doc["asset"] = {{"version", "2.0"}, {"generator", "Skyvane content builder"}};
  doc["scene"] = 0;
  doc["scenes"] = Json::array({{{"name", model.name}, {"nodes", model.roots}}});
  Json views = Json::array(), accessors = Json::array();
  Buffer buffer;

  Json nodes = Json::array();
  for (const NodeDef& n : model.nodes) {
    Json j = {{"name", n.name}};
    Vector3 t = Mirror(n.position);
    if (t.sqrMagnitude() > 0) j["translation"] = {t.x, t.y, t.z};
    Quaternion r = Mirror(n.rotation.normalized());
    // A rotation close to none is left out, as that is glTF's default. The absolute value is
    // needed because q and -q are the same turn, so w near -1 counts too.
    if (std::fabs(r.w) < 0.999999f) j["rotation"] = {r.x, r.y, r.z, r.w};
    if (n.scale.x != 1 || n.scale.y != 1 || n.scale.z != 1) j["scale"] = {n.scale.x, n.scale.y, n.scale.z};
    if (includeMeshes && n.mesh >= 0) j["mesh"] = n.mesh;
    if (!n.children.empty()) j["children"] = n.children;
    nodes.push_back(j);
  }
  doc["nodes"] = nodes;

  if (includeMeshes && !model.meshes.empty()) {
    Json meshes = Json::array();
    std::vector<bool> usedMaterial(model.materials.size(), false);
    for (size_t mi = 0; mi < model.meshes.size(); ++mi) {
      const MeshData& mesh = model.meshes[mi];
      // The position count drives the loop, so normals and uvs must hold at least as many entries.
      const size_t count = mesh.positions.size();
      std::vector<float> pos, nrm, uv;
      pos.reserve(count * 3);
      // The bounds start inside out, so the first vertex sets both. They are taken from mirrored
      // positions because glTF requires them to match the stored data: x from 1 to 3 becomes -3 to
      // -1.
      Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
      for (size_t i = 0; i < count; ++i) {
        Vector3 p = Mirror(mesh.positions[i]), n = Mirror(mesh.normals[i]);
        pos.insert(pos.end(), {p.x, p.y, p.z});
        nrm.insert(nrm.end(), {n.x, n.y, n.z});
        // glTF counts v from the top of the image, so 0.25 becomes 0.75.
        uv.insert(uv.end(), {mesh.uvs[i].x, 1.0f - mesh.uvs[i].y});
        lo = Vector3::Min(lo, p);
        hi = Vector3::Max(hi, p);
      }
      int posAcc = Accessor(accessors, buffer.View(pos.data(), pos.size() * 4, kArrayBuffer, views), kFloat, count, "VEC3");
      accessors[posAcc]["min"] = {lo.x, lo.y, lo.z};
      accessors[posAcc]["max"] = {hi.x, hi.y, hi.z};
      int nrmAcc = Accessor(accessors, buffer.View(nrm.data(), nrm.size() * 4, kArrayBuffer, views), kFloat, count, "VEC3");
      int uvAcc = Accessor(accessors, buffer.View(uv.data(), uv.size() * 4, kArrayBuffer, views), kFloat, count, "VEC2");
      Json primitives = Json::array();
      for (const MeshData::Submesh& sub : mesh.submeshes) {
        // An accessor must have at least one element, so an empty submesh is dropped.
        if (sub.indices.empty()) continue;
        std::vector<uint32_t> idx = sub.indices;
        // The mirror turned every triangle around; swapping two corners turns it back.
        for (size_t t = 0; t + 2 < idx.size(); t += 3) std::swap(idx[t + 1], idx[t + 2]);
        int idxAcc = Accessor(accessors, buffer.View(idx.data(), idx.size() * 4, kElementArrayBuffer, views),
                              kUnsignedInt, idx.size(), "SCALAR");
        // All submeshes share the mesh's vertex accessors and differ only in their indices and
        // material.
        Json prim = {{"attributes", {{"POSITION", posAcc}, {"NORMAL", nrmAcc}, {"TEXCOORD_0", uvAcc}}},
                     {"indices", idxAcc}};
        // An unknown material name gives -1, and the primitive then goes out without a material.
        int mat = model.FindMaterial(sub.material);
        if (mat >= 0) {
          prim["material"] = mat;
          usedMaterial[mat] = true;
        }
        primitives.push_back(prim);
      }
      std::string meshName = mi < model.meshNames.size() ? model.meshNames[mi] : model.name;
      meshes.push_back({{"name", meshName}, {"primitives", primitives}});
    }
    doc["meshes"] = meshes;
    Json materials = Json::array();
    bool strength = false;
    // Every material is written, even one no submesh names; skipping any would shift the indices
    // stored in the primitives.
    for (const MaterialDef& m : model.materials) {
      Json j = {{"name", m.name},
                {"pbrMetallicRoughness",
                 {{"baseColorFactor", ColorArray(m.color, true)}, {"metallicFactor", 0.0}, {"roughnessFactor", 0.8}}}};
      Color e = m.emission * m.emissionIntensity;
      float peak = std::max({e.r, e.g, e.b});
      if (peak > 0) {
        // glTF keeps emissive factors in 0..1; anything brighter goes into the strength extension.
        float scale = peak > 1 ? peak : 1.0f;
        // An emission of (1, 0.5, 0) at intensity 4 has a peak of 4: the factor becomes (1, 0.5,
        // 0) and the strength 4, so their product is unchanged.
        j["emissiveFactor"] = {e.r / scale, e.g / scale, e.b / scale};
        if (scale > 1) {
          j["extensions"]["KHR_materials_emissive_strength"] = {{"emissiveStrength", scale}};
          strength = true;
        }
      }
      if (m.transparent || m.color.a < 1) j["alphaMode"] = "BLEND";
      if (m.unlit) j["extensions"]["KHR_materials_unlit"] = Json::object();
      materials.push_back(j);
    }
    if (!materials.empty()) doc["materials"] = materials;
    // Each extension in use has to be listed once, however many materials need it, hence the break
    // after the first unlit one.
    Json used = Json::array();
    if (strength) used.push_back("KHR_materials_emissive_strength");
    for (const MaterialDef& m : model.materials)
      if (m.unlit) {
        used.push_back("KHR_materials_unlit");
        break;
      }
    if (!used.empty()) doc["extensionsUsed"] = used;
  }

  if (!model.animations.empty()) {
    Json animations = Json::array();
    for (const AnimationDef& a : model.animations) {
      Json samplers = Json::array(), channels = Json::array();
      for (const ChannelDef& c : a.channels) {
        // A channel without keys, with unequal numbers of times and values, or without a node is
        // dropped, while the rest of the animation is kept.
        if (c.times.empty() || c.values.size() != c.times.size() || c.node < 0) continue;
        int input = Accessor(accessors, buffer.View(c.times.data(), c.times.size() * 4, 0, views), kFloat,
                             c.times.size(), "SCALAR");
        // First and last time serve as the bounds, so the keys must be in ascending order.
        accessors[input]["min"] = {c.times.front()};
        accessors[input]["max"] = {c.times.back()};
        std::vector<float> out;
        for (const Vector4& v : c.values) {
          if (c.path == ChannelPath::Rotation) {
            Quaternion q = Mirror(Quaternion{v.x, v.y, v.z, v.w}.normalized());
            out.insert(out.end(), {q.x, q.y, q.z, q.w});
          } else if (c.path == ChannelPath::Translation) {
            out.insert(out.end(), {-v.x, v.y, v.z});
          } else {
            // Scale has no direction, so the mirror leaves it alone.
            out.insert(out.end(), {v.x, v.y, v.z});
          }
        }
        const bool rotation = c.path == ChannelPath::Rotation;
        int output = Accessor(accessors, buffer.View(out.data(), out.size() * 4, 0, views), kFloat, c.values.size(),
                              rotation ? "VEC4" : "VEC3");
        samplers.push_back({{"input", input}, {"output", output}, {"interpolation", c.step ? "STEP" : "LINEAR"}});
        const char* path = rotation ? "rotation" : c.path == ChannelPath::Scale ? "scale" : "translation";
        // The index is that of the sampler pushed just above.
        channels.push_back({{"sampler", samplers.size() - 1}, {"target", {{"node", c.node}, {"path", path}}}});
      }
      // An animation that lost all its channels is left out, since glTF requires at least one.
      if (channels.empty()) continue;
      // glTF has no looping flag, so it travels in the free-form extras.
      animations.push_back({{"name", a.name}, {"samplers", samplers}, {"channels", channels}, {"extras", {{"loop", a.loop}}}});
    }
    if (!animations.empty()) doc["animations"] = animations;
  }

  if (!buffer.bytes().empty()) {
    // Rounds up to the padded size AppendChunk will write: 10 becomes 12, while 12 stays 12 thanks
    // to the outer remainder.
    doc["buffers"] = Json::array({{{"byteLength", buffer.bytes().size() + (4 - buffer.bytes().size() % 4) % 4}}});
    doc["bufferViews"] = views;
    doc["accessors"] = accessors;
  }

  std::string body;
  // The format requires the JSON chunk to come first.
  AppendChunk(body, 0x4E4F534Au, doc.dump(), ' ');
  if (!buffer.bytes().empty()) AppendChunk(body, 0x004E4942u, buffer.bytes(), '\0');
  std::string out;
  // The total length counts the three header words, 12 bytes, as well as the chunks. The words are
  // copied straight from memory, so this relies on a little-endian machine, the byte order glTF
  // prescribes.
  const uint32_t magic = 0x46546C67u, version = 2, length = static_cast<uint32_t>(12 + body.size());
  out.append(reinterpret_cast<const char*>(&magic), 4);
  out.append(reinterpret_cast<const char*>(&version), 4);
  out.append(reinterpret_cast<const char*>(&length), 4);
  out += body;
  return out;
}

ModelDef SingleMeshModel(const std::string& name, const MeshData& mesh, const std::vector<MaterialDef>& materials) {
  ModelDef m;
  m.name = name;
  m.meshes.push_back(mesh);
  m.meshNames.push_back(name);
  // Copies just the materials the mesh names, each once even when several submeshes share it, in
  // order of first use.
  for (const MeshData::Submesh& s : mesh.submeshes)
    for (const MaterialDef& d : materials)
      if (d.name == s.material && m.FindMaterial(d.name) < 0) m.materials.push_back(d);
  NodeDef node;
  node.name = name;
  node.mesh = 0;
  m.nodes.push_back(node);
  m.roots.push_back(0);
  return m;
}

}  // namespace skybuild
