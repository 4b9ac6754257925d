// Resource loaders for everything this module reads by name (models, meshes, textures, materials, fonts,
// render textures), and the building of model object trees.
#include "platform/render/ModelAsset.h"

#include <fmt/format.h>

#include <filesystem>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/render/ColorUtility.h"
#include "platform/render/Font.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"

namespace sky {

// Built on the first call and shared by everything that falls back to it, so changing its
// properties changes all of those objects.
const std::shared_ptr<Material>& DefaultMaterial() {
  static const std::shared_ptr<Material> m = [] {
    auto mat = std::make_shared<Material>(Shader::Find("Standard"));
    mat->set_name("Default-Material");
    return mat;
  }();
  return m;
}

namespace {

// Creates the object for one node, then its children beneath it, depth first. The node, mesh,
// material and child indices are used directly, so the model data must keep them in range.
void BuildNode(const ModelData& model, int index, Transform* parent, int depth) {
  // Trees deeper than this are malformed input, not models.
  if (depth > 256) return;
  const ModelNode& node = model.nodes[index];
  GameObject* go = GameObject::Create(node.name, parent);
  Transform* t = go->transform();
  t->set_localPosition(node.position);
  t->set_localRotation(node.rotation);
  t->set_localScale(node.scale);
  // A negative mesh index marks a node that only carries a transform, such as a group.
  if (node.mesh >= 0) {
    // The mesh is handed over as a shared pointer, so all instances of a model draw the same
    // geometry.
    go->AddComponent<MeshFilter>()->set_sharedMesh(model.meshes[node.mesh]);
    // One material per entry of the mesh's list, in the same order. A list of {0, -1} gives the
    // model's material 0 followed by the default one.
    std::vector<MaterialPtr> mats;
    for (int m : model.meshMaterials[node.mesh])
      mats.push_back(m >= 0 ? model.materials[m] : DefaultMaterial());
    go->AddComponent<MeshRenderer>()->set_sharedMaterials(std::move(mats));
  }
  // Roots come in at depth 0, so depths 0 to 256 are built and anything below is dropped without a
  // message.
  for (int c : node.children) BuildNode(model, c, t, depth + 1);
}

// Builds a material from a JSON file. It gives up with null when the file cannot be read or is not
// an object; a malformed colour, float or vector only loses that one entry, and the material keeps
// its default there.
std::shared_ptr<Material> LoadMaterialJson(const std::string& name, const std::string& path) {
  std::string text;
  if (!Content::ReadText(path, text)) return nullptr;
  // The last argument turns exceptions off, so broken JSON comes back as a discarded value that
  // the next line tests.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Log::Error(fmt::format("{}: not a JSON object", path));
    return nullptr;
  }
  auto mat = std::make_shared<Material>(Shader::Find(j.value("shader", std::string("Standard"))));
  // Accepts an HTML colour string or an array of 3 or 4 numbers, with alpha 1 when it is left out:
  // [1, 0.5, 0] becomes (1, 0.5, 0, 1). The numbers are taken as they are, without scaling from
  // 0..255.
  auto color = [&](const Json& v, Color& out) {
    if (v.is_string()) return ColorUtility::TryParseHtmlString(v.get<std::string>(), out);
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
      for (const Json& e : v)
        if (!e.is_number()) return false;
      out = Color(v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f);
      return true;
    }
    return false;
  };
  auto vec2 = [&](const Json& v, Vector2& out) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
    out = {v[0].get<float>(), v[1].get<float>()};
    return true;
  };
  Color c;
  if (j.contains("color")) {
    if (color(j["color"], c)) mat->SetColor(c);
    else Log::Warning(fmt::format("{}: \"color\" is not a colour", path));
  }
  // Applied after "color", so a "_Color" entry in here replaces the shorthand.
  if (j.contains("colors") && j["colors"].is_object())
    for (auto it = j["colors"].begin(); it != j["colors"].end(); ++it) {
      if (color(it.value(), c)) mat->SetColor(it.key(), c);
      else Log::Warning(fmt::format("{}: colour \"{}\" is not a colour", path, it.key()));
    }
  if (j.contains("floats") && j["floats"].is_object())
    for (auto it = j["floats"].begin(); it != j["floats"].end(); ++it) {
      if (it.value().is_number()) mat->SetFloat(it.key(), it.value().get<float>());
      else Log::Warning(fmt::format("{}: float \"{}\" is not a number", path, it.key()));
    }
  // A missing texture costs only a warning; the material is still returned, without the picture.
  if (j.contains("mainTexture") && j["mainTexture"].is_string()) {
    auto tex = Resources::Load<Texture2D>(j["mainTexture"].get<std::string>());
    if (tex) mat->SetMainTexture(tex);
    else Log::Warning(fmt::format("{}: texture '{}' not found", path, j["mainTexture"].get<std::string>()));
  }
  Vector2 v;
  // Scale and offset work without "mainTexture" too: the entry is then created with no texture. A
  // value of the wrong shape is skipped silently.
  if (j.contains("mainTextureScale") && vec2(j["mainTextureScale"], v)) mat->SetMainTextureScale(v);
  if (j.contains("mainTextureOffset") && vec2(j["mainTextureOffset"], v)) mat->SetMainTextureOffset(v);
  // Keywords can decide whether other entries count: "_EmissionColor" from "colors" adds to
  // emission() only when "_EMISSION" is listed here.
  if (j.contains("keywords") && j["keywords"].is_array())
    for (const Json& k : j["keywords"])
      if (k.is_string()) mat->EnableKeyword(k.get<std::string>());
  // A negative number leaves the queue to the shader. A value written as 3000.0 is not an integer
  // to the parser and is ignored.
  if (j.contains("renderQueue") && j["renderQueue"].is_number_integer()) mat->SetRenderQueue(j["renderQueue"].get<int>());
  mat->set_name(name);
  return mat;
}

}  // namespace

// Ties asset types to file extensions. The requested type chooses the loader, so one .glb file can
// be loaded as a whole model or as a bare mesh.
void RegisterRenderLoaders() {
  Resources::RegisterLoader(typeid(ModelAsset), {".glb", ".gltf"},
                            [](const std::string&, const std::string& path) -> std::shared_ptr<Asset> {
                              return ModelAsset::LoadFile(path);
                            });
  Resources::RegisterLoader(typeid(Mesh), {".glb", ".gltf"},
                            [](const std::string&, const std::string& path) -> std::shared_ptr<Asset> {
                              auto model = GltfLoader::LoadFile(path);
                              if (!model || model->meshes.empty()) return nullptr;
                              // Only the first mesh is returned, without nodes or materials. The
                              // shared pointer keeps it alive after the rest of the model is gone.
                              return model->meshes[0];
                            });
  auto texture = [](const std::string&, const std::string& path) -> std::shared_ptr<Asset> {
    return Texture2D::LoadFromFile(path);
  };
  Resources::RegisterLoader(typeid(Texture2D), {".png", ".jpg", ".jpeg"}, texture);
  // Registered a second time so that a request for the general Texture type finds picture files as
  // well.
  Resources::RegisterLoader(typeid(Texture), {".png", ".jpg", ".jpeg"}, texture);
  Resources::RegisterLoader(typeid(Material), {".mat.json"}, LoadMaterialJson);
  Resources::RegisterLoader(typeid(Font), {".ttf"}, [](const std::string&, const std::string& path) -> std::shared_ptr<Asset> {
    return Font::LoadFromFile(path);
  });
  Resources::RegisterLoader(typeid(RenderTexture), {".rendertexture.json"},
                            [](const std::string&, const std::string& path) -> std::shared_ptr<Asset> {
                              std::string text;
                              if (!Content::ReadText(path, text)) return nullptr;
                              Json j = Json::parse(text, nullptr, false);
                              if (j.is_discarded() || !j.is_object()) return nullptr;
                              // Missing entries default to 256x256 with depth 24, so an empty
                              // object is a valid file.
                              int w = j.value("width", 256), h = j.value("height", 256), d = j.value("depth", 24);
                              if (w <= 0 || h <= 0 || w > 8192 || h > 8192) {
                                Log::Error(fmt::format("{}: render texture size {}x{} is out of range", path, w, h));
                                return nullptr;
                              }
                              return std::make_shared<RenderTexture>(w, h, d);
                            });
}

std::shared_ptr<ModelAsset> ModelAsset::LoadFile(const std::string& path) {
  auto data = GltfLoader::LoadFile(path);
  if (!data) return nullptr;
  auto asset = std::make_shared<ModelAsset>();
  // The file name without folder and last extension, so "models/tree.glb" becomes "tree";
  // Instantiate gives that name to the root object.
  asset->set_name(std::filesystem::path(path).stem().string());
  asset->data = std::move(data);
  return asset;
}

// Builds a fresh object tree on each call and leaves the asset unchanged, so it can be called
// repeatedly; the copies share meshes and materials.
GameObject* ModelAsset::Instantiate(Transform* parent) const {
  if (!data) {
    Log::Error(fmt::format("Model '{}' has no data to build", name()));
    return nullptr;
  }
  // There is one extra object above the model's own roots, even when it has a single root, so the
  // caller gets one handle to move or destroy.
  GameObject* root = GameObject::Create(name().empty() ? data->name : name(), parent);
  for (int r : data->roots) BuildNode(*data, r, root->transform(), 0);
  return root;
}

}  // namespace sky
