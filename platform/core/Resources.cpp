#include "platform/core/Resources.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/SceneLoader.h"

namespace fs = std::filesystem;

namespace sky {

// ---- content roots ---------------------------------------------------------------------------------

namespace {
// The roots a new engine starts from: the settings' folders, then the built-in one.
std::vector<std::string>& DefaultRoots() {
  static std::vector<std::string> roots = [] {
    std::vector<std::string> r;
    if (const char* env = std::getenv("SKYVANE_CONTENT"); env && *env) {
      std::string s(env);
      size_t start = 0;
      while (start <= s.size()) {
        size_t colon = s.find(':', start);
        std::string part = s.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!part.empty()) r.push_back(part);
        if (colon == std::string::npos) break;
        start = colon + 1;
      }
    }
#ifdef SKY_CONTENT_DIR
    r.push_back(SKY_CONTENT_DIR);
#endif
    return r;
  }();
  return roots;
}

// An engine's own roots, once set or added to while it runs (a bundle unpacked into the cache adds its folder).
EngineLocal<std::optional<std::vector<std::string>>> g_engineRoots;

std::vector<std::string>& RootList() {
  if (!Engine::HasCurrent()) return DefaultRoots();
  std::optional<std::vector<std::string>>& own = g_engineRoots.Get();
  if (!own) own = DefaultRoots();
  return *own;
}
}  // namespace

// Set before an engine starts, the roots are every new engine's; set while one runs, they are that engine's.
const std::vector<std::string>& Content::Roots() { return RootList(); }
void Content::SetRoots(std::vector<std::string> roots) { RootList() = std::move(roots); }
void Content::AddRoot(std::string root, bool first) {
  auto& r = RootList();
  if (first) r.insert(r.begin(), std::move(root));
  else r.push_back(std::move(root));
}

bool Content::IsSafeRelativePath(std::string_view p) {
  if (p.empty() || p.size() > 1024) return false;
  if (p.front() == '/' || p.find('\\') != std::string_view::npos || p.find('\0') != std::string_view::npos)
    return false;
  size_t start = 0;
  while (start <= p.size()) {
    size_t slash = p.find('/', start);
    std::string_view part = p.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part == ".." || part == "." || part.empty()) return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

std::string Content::Find(std::string_view relativePath) {
  if (!IsSafeRelativePath(relativePath)) return {};
  for (const std::string& root : RootList()) {
    fs::path full = fs::path(root) / std::string(relativePath);
    std::error_code ec;
    if (fs::is_regular_file(full, ec)) return full.string();
  }
  return {};
}

bool Content::ReadText(const std::string& fullPath, std::string& out) {
  std::ifstream in(fullPath, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// ---- registry and cache ----------------------------------------------------------------------------

namespace {
struct LoaderEntry {
  std::vector<std::string> extensions;
  Resources::Loader loader;
};
// What the modules registered: program-wide, like the component types.
struct ResourceTypes {
  std::unordered_map<std::type_index, LoaderEntry> loaders;
  std::unordered_map<std::string, DataAssetType> dataTypes;
};
ResourceTypes& Types() {
  static ResourceTypes t;
  return t;
}
// What an engine loaded: its assets and its prefabs' templates (objects of that engine's template store).
struct ResourceCache {
  std::unordered_map<std::string, std::shared_ptr<Asset>> cache;
  std::unordered_map<std::string, Ref<GameObject>> prefabs;
};
EngineLocal<ResourceCache> g_loaded;
ResourceCache& Loaded() { return g_loaded.Get(); }
}  // namespace

void Resources::RegisterLoader(std::type_index type, std::vector<std::string> extensions, Loader loader) {
  Types().loaders[type] = {std::move(extensions), std::move(loader)};
}

bool Resources::RegisterDataAssetType(DataAssetType type) {
  std::string name = type.name;
  Types().dataTypes.insert_or_assign(name, std::move(type));
  return true;
}

const DataAssetType* Resources::FindDataAssetType(std::string_view name) {
  auto it = Types().dataTypes.find(std::string(name));
  return it == Types().dataTypes.end() ? nullptr : &it->second;
}

void Resources::ClearCache() {
  Loaded().cache.clear();
  Loaded().prefabs.clear();
}

namespace {
// The class named by a data asset file's "type", or null with a log line.
const DataAssetType* DataTypeOf(const Json& doc, const std::string& fileName) {
  if (!doc.is_object()) {
    Log::Error(fmt::format("{}: not a JSON object", fileName));
    return nullptr;
  }
  auto typeIt = doc.find("type");
  if (typeIt == doc.end() || !typeIt->is_string()) {
    Log::Error(fmt::format("{}: a data asset needs a \"type\" naming its class", fileName));
    return nullptr;
  }
  const DataAssetType* type = Resources::FindDataAssetType(typeIt->get<std::string>());
  if (!type) Log::Error(fmt::format("{}: '{}' is not a known data asset type", fileName, typeIt->get<std::string>()));
  return type;
}

// Fields sit next to "type", or inside "fields" (where a field may also be named "type").
void ReadDataAssetFields(DataAsset& asset, const Json& doc, const std::string& fileName, const std::string& typeName) {
  ReadContext ctx(fileName);
  ctx.PushScope(typeName);
  JsonReadVisitor v(doc, ctx, {"type", "name"});
  asset.Fields(v);
  v.WarnUnknownKeys({});
  asset.OnLoaded();
}
}  // namespace

std::shared_ptr<DataAsset> Resources::ParseDataAsset(const std::string& text, const std::string& fileName) {
  Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    Log::Error(fmt::format("{}: not a JSON object", fileName));
    return nullptr;
  }
  const DataAssetType* type = DataTypeOf(doc, fileName);
  if (!type) return nullptr;
  std::shared_ptr<DataAsset> asset = type->create();
  ReadDataAssetFields(*asset, doc, fileName, type->name);
  return asset;
}

std::shared_ptr<Asset> Resources::LoadAsset(const std::type_info& type, std::string_view nameView) {
  std::string name(nameView);
  if (!Content::IsSafeRelativePath(name)) return nullptr;
  ResourceCache& st = Loaded();
  const auto& loaders = Types().loaders;
  auto loader = loaders.find(std::type_index(type));
  if (loader != loaders.end()) {
    std::string key = std::string(type.name()) + "|" + name;
    if (auto it = st.cache.find(key); it != st.cache.end()) return it->second;
    std::shared_ptr<Asset> asset;
    for (const std::string& ext : loader->second.extensions) {
      std::string path = Content::Find("resources/" + name + ext);
      if (path.empty()) continue;
      asset = loader->second.loader(name, path);
      break;
    }
    if (!asset) return nullptr;
    asset->set_name(name);
    st.cache[key] = asset;
    return asset;
  }

  // Data assets are one instance per name, whatever type they are asked for as.
  std::string key = "data|" + name;
  if (auto it = st.cache.find(key); it != st.cache.end()) return it->second;
  std::string path = Content::Find("resources/" + name + ".json");
  std::string text;
  if (path.empty() || !Content::ReadText(path, text)) return nullptr;
  Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    Log::Error(fmt::format("{}: not a JSON object", path));
    return nullptr;
  }
  const DataAssetType* dataType = DataTypeOf(doc, path);
  if (!dataType) return nullptr;
  std::shared_ptr<DataAsset> asset = dataType->create();
  asset->set_name(name);
  // In the cache before its fields are read: an asset and a prefab may name each other (a power-up and its
  // effect), and the second must find this one instead of loading a copy.
  st.cache[key] = asset;
  ReadDataAssetFields(*asset, doc, path, dataType->name);
  return asset;
}

void Resources::ReportWrongType(std::string_view name, const std::string& wanted, const Asset& found) {
  Log::Warning(fmt::format("The resource '{}' is a {}, not a {}", name, ShortTypeName(typeid(found)), wanted));
}

void Resources::RegisterPrefab(const std::string& name, GameObject* root) { Loaded().prefabs[name] = Ref<GameObject>(root); }

GameObject* Resources::LoadPrefab(std::string_view nameView) {
  std::string name(nameView);
  ResourceCache& st = Loaded();
  if (auto it = st.prefabs.find(name); it != st.prefabs.end() && it->second) return it->second.Get();
  if (!Content::IsSafeRelativePath(name)) return nullptr;
  std::string path = Content::Find("prefabs/" + name + ".json");
  if (path.empty()) return nullptr;
  std::string text;
  if (!Content::ReadText(path, text)) return nullptr;
  Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    Log::Error(fmt::format("{}: not valid JSON", path));
    return nullptr;
  }
  ReadContext ctx(path);
  // Known by name from the moment its root exists: a field that names this prefab again gets this one.
  GameObject* root = SceneLoader::BuildPrefab(doc, ctx, [&](GameObject* go) { st.prefabs[name] = Ref<GameObject>(go); });
  if (!root) st.prefabs.erase(name);
  return root;
}

}  // namespace sky
