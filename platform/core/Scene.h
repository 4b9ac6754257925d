// Scenes: the build list (index <-> name), loading by name or index (single or additive, asynchronous with
// completion in a later frame), unloading, the active scene, and moving objects between scenes. A scene's
// content comes from a JSON file in the content folder ("scenes/<name>.json") or from a registered builder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace sky {

class GameObject;
class SceneData;

class Scene {
 public:
  Scene() = default;
  explicit Scene(int handle) : handle_(handle) {}
  int handle() const { return handle_; }
  bool IsValid() const;
  const std::string& name() const;
  const std::string& path() const;
  int buildIndex() const;
  bool isLoaded() const;
  int rootCount() const;
  void GetRootGameObjects(std::vector<GameObject*>& out) const;
  std::vector<GameObject*> GetRootGameObjects() const;
  SceneData* data() const;
  friend bool operator==(Scene a, Scene b) { return a.handle_ == b.handle_; }
  friend bool operator!=(Scene a, Scene b) { return a.handle_ != b.handle_; }

 private:
  int handle_ = 0;
};

class SceneData {
 public:
  int handle = 0;
  std::string name;
  std::string path;
  int buildIndex = -1;
  bool isLoaded = false;
  // Templates (prefabs) live in a scene of their own that never runs.
  bool isTemplateStore = false;
  bool isKeptAcrossLoads = false;
  std::vector<GameObject*> roots;
  // Scene-wide settings from the file other than its objects ("renderSettings" and the like), for the modules
  // that apply them when the scene becomes active.
  nlohmann::ordered_json settings;
};

enum class LoadSceneMode : int32_t { Single = 0, Additive = 1 };

class AsyncOperation {
 public:
  using Callback = std::function<void(AsyncOperation&)>;
  bool isDone() const { return done_; }
  float progress() const { return done_ ? 1.0f : progress_; }
  int priority() const { return priority_; }
  void set_priority(int p) { priority_ = p; }
  // True when the operation ended without doing its work (unknown scene, bad file...).
  bool failed() const { return failed_; }
  Scene scene() const { return scene_; }
  // Called once in the frame the operation completes; immediately when it has completed already.
  void OnCompleted(Callback cb);

 private:
  friend class Engine;
  bool done_ = false;
  bool failed_ = false;
  float progress_ = 0.0f;
  int priority_ = 0;
  Scene scene_;
  std::vector<Callback> callbacks_;
};

using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;
// Fills a scene being loaded. Objects created inside go into that scene.
using SceneBuilder = std::function<void(Scene scene)>;

class SceneManager {
 public:
  static void SetBuildList(std::vector<std::string> names);
  static const std::vector<std::string>& BuildList();
  static int BuildIndexOf(std::string_view name);
  static void RegisterBuilder(const std::string& name, SceneBuilder builder);
  // Whether a scene of this name can be loaded (a builder or a file exists).
  static bool CanLoad(std::string_view name);

  // Loads take effect in the next frame, as in the engines the game was designed for.
  static void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  static void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  static AsyncOperationPtr LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  static AsyncOperationPtr LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  // Loads a scene file by path (for downloaded content); `name` is the scene's name once loaded.
  static AsyncOperationPtr LoadSceneFileAsync(const std::string& path, const std::string& name, LoadSceneMode mode,
                                              int priority = 0);
  // Reads and builds a scene file now, so that its later additive loads only copy what was built (a level
  // that comes round again prepared behind a loading screen). False, logged, when the file cannot be used.
  static bool PrepareSceneFile(const std::string& path);
  // The same for a scene of the content folder, by name.
  static bool PrepareScene(std::string_view name);
  static AsyncOperationPtr UnloadSceneAsync(Scene scene);
  static AsyncOperationPtr UnloadSceneAsync(std::string_view name);
  static AsyncOperationPtr UnloadSceneAsync(int buildIndex);

  static Scene GetActiveScene();
  static bool SetActiveScene(Scene scene);
  // Loaded scenes, in load order; the kept-across-loads scene is not counted.
  static int sceneCount();
  static Scene GetSceneAt(int index);
  static Scene GetSceneByName(std::string_view name);
  static Scene GetSceneByBuildIndex(int buildIndex);
  static void MoveGameObjectToScene(GameObject* go, Scene scene);

  // Raised after a scene has loaded and its objects have woken up; and after one has been unloaded.
  static int AddSceneLoaded(std::function<void(Scene, LoadSceneMode)> handler);
  static void RemoveSceneLoaded(int token);
  static int AddSceneUnloaded(std::function<void(Scene)> handler);
  static void RemoveSceneUnloaded(int token);
  // Raised when another scene becomes the active one (a load that makes it active, SetActiveScene, an unload).
  static int AddActiveSceneChanged(std::function<void(Scene previous, Scene next)> handler);
  static void RemoveActiveSceneChanged(int token);
};

}  // namespace sky
