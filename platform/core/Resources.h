// Built-in resources loaded by name from the content folders: JSON data assets ("Game Constants"), prefabs
// (object templates), and any asset kind another module registers a loader for (clips, meshes, textures).
// A resource that is missing, or of another type than asked, gives empty.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/core/Fields.h"
#include "platform/core/Object.h"

namespace sky {

class GameObject;

// Where content lives. Roots are searched in order; paths inside them are relative and may not climb out.
class Content {
 public:
  static const std::vector<std::string>& Roots();
  static void SetRoots(std::vector<std::string> roots);
  static void AddRoot(std::string root, bool first = true);
  // Full path of a relative content path, or "" when no root has it (or the path is unsafe).
  static std::string Find(std::string_view relativePath);
  // Relative paths with "..", absolute paths, backslashes or NUL are refused.
  static bool IsSafeRelativePath(std::string_view relativePath);
  static bool ReadText(const std::string& fullPath, std::string& out);
};

struct DataAssetType {
  std::string name;
  std::type_index type;
  std::shared_ptr<DataAsset> (*create)();
};

class Resources {
 public:
  template <class T>
  static std::shared_ptr<T> Load(std::string_view name) {
    std::shared_ptr<Asset> a = LoadAsset(typeid(T), name);
    std::shared_ptr<T> t = std::dynamic_pointer_cast<T>(a);
    if (a && !t) ReportWrongType(name, ShortTypeNameOf<T>(), *a);
    return t;
  }
  static void ReportWrongType(std::string_view name, const std::string& wanted, const Asset& found);
  // Any asset by type; for data assets `type` may be DataAsset itself.
  static std::shared_ptr<Asset> LoadAsset(const std::type_info& type, std::string_view name);
  // The root of a prefab (its objects are templates: they never run). Cached; nullptr when missing.
  static GameObject* LoadPrefab(std::string_view name);
  // A prefab built in code instead of a file.
  static void RegisterPrefab(const std::string& name, GameObject* root);
  // Drops cached assets (prefabs stay with the engine's template store).
  static void ClearCache();

  // A loader for one asset type: gets the resource name and the full path of the first file found with one
  // of the extensions.
  using Loader = std::function<std::shared_ptr<Asset>(const std::string& name, const std::string& path)>;
  static void RegisterLoader(std::type_index type, std::vector<std::string> extensions, Loader loader);

  template <class T>
  static bool RegisterDataAsset() {
    return RegisterDataAssetType({ShortTypeNameOf<T>(), std::type_index(typeid(T)),
                                  [] { return std::shared_ptr<DataAsset>(std::make_shared<T>()); }});
  }
  static bool RegisterDataAssetType(DataAssetType type);
  static const DataAssetType* FindDataAssetType(std::string_view name);

  // Reads a data asset from JSON text (used by the loader and by tests).
  static std::shared_ptr<DataAsset> ParseDataAsset(const std::string& json, const std::string& fileName);

 private:
  template <class T>
  static std::string ShortTypeNameOf();
};

std::string ShortTypeName(const std::type_info& info);
template <class T>
std::string Resources::ShortTypeNameOf() {
  return ShortTypeName(typeid(T));
}

}  // namespace sky
