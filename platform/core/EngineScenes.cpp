// The engine's scene manager: scenes made, found and made active, and the queue of load and unload requests
// that runs between frames (a file of the content folder or a built-in builder, single or additive).
// A file loaded additively (an environment, say, which comes round again and again) is read and built once,
// into the template store; every load of it after that copies the built objects, which is many times cheaper
// than reading, parsing and building the file again inside a frame.
#include "platform/core/Engine.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/SceneLoader.h"

namespace sky {

// Handle 0 stands for no active scene, which a null `s` selects. The handlers hear only a real
// change: setting the scene that is already active returns before them.
void Engine::SetActiveScene(SceneData* s) {
  int previous = activeScene_;
  activeScene_ = s ? s->handle : 0;
  if (previous == activeScene_) return;
  // The walk uses a copy, so a handler may add or remove handlers while it runs. One removed in
  // the middle of the walk is still called this time, and one added waits for the next change.
  auto handlers = activeSceneChangedHandlers;
  for (auto& [token, h] : handlers) {
    try {
      h(Scene(previous), Scene(activeScene_));
    } catch (const std::exception& e) {
      Log::Error(fmt::format("Exception in an active-scene handler: {}", e.what()));
    }
  }
}

// Only makes the record: the caller sets isLoaded and, for an ordinary scene, adds it to
// loadedOrder_. Handles count up from 1 and are not given out again, so the handle of an unloaded
// scene finds nothing rather than a newer scene. The returned pointer stays good while scenes_
// grows, because the vector holds owning pointers and not the records themselves.
SceneData* Engine::CreateScene(std::string name, std::string path, int buildIndex) {
  auto s = std::make_unique<SceneData>();
  s->handle = nextSceneHandle_++;
  s->name = std::move(name);
  s->path = std::move(path);
  s->buildIndex = buildIndex;
  SceneData* raw = s.get();
  scenes_.push_back(std::move(s));
  return raw;
}

SceneData* Engine::FindScene(int handle) {
  if (handle == 0) return nullptr;
  for (auto& s : scenes_)
    if (s->handle == handle) return s.get();
  return nullptr;
}

// Made on first use and left out of loadedOrder_, so a single load, which unloads what that list
// holds, leaves the templates standing. FindScene still finds it by handle, which is why
// ProcessUnload has to refuse it by its flag.
SceneData* Engine::TemplateStore() {
  if (!templateStore_) {
    templateStore_ = CreateScene("Templates", "", -1);
    templateStore_->isTemplateStore = true;
    templateStore_->isLoaded = true;
  }
  return templateStore_;
}

// Absent from loadedOrder_ like the template store, and that is how its objects outlive a single
// load.
SceneData* Engine::KeptScene() {
  if (!keptScene_) {
    keptScene_ = CreateScene("DontDestroyOnLoad", "", -1);
    keptScene_->isKeptAcrossLoads = true;
    keptScene_->isLoaded = true;
  }
  return keptScene_;
}

// Nothing is loaded here. The caller and the queue share the operation, so the caller can watch it
// or add callbacks until FinishOp completes it.
AsyncOperationPtr Engine::QueueSceneRequest(SceneRequest request) {
  if (!request.op) request.op = std::make_shared<AsyncOperation>();
  request.requestedFrame = time_.frameCount;
  request.order = requestOrder_++;
  AsyncOperationPtr op = request.op;
  sceneRequests_.push_back(std::move(request));
  return op;
}

void Engine::ProcessSceneRequests() {
  if (sceneRequests_.empty()) return;
  std::vector<SceneRequest> due;
  std::vector<SceneRequest> later;
  for (auto& r : sceneRequests_) {
    // A request waits for a later frame than the one it was made in: one queued in frame 10 runs
    // in frame 11 at the earliest.
    if (r.requestedFrame < time_.frameCount) due.push_back(std::move(r));
    else later.push_back(std::move(r));
  }
  // The queue has to be replaced before any due request runs. Handlers and waking objects may
  // queue new requests, and those must land in the list that is kept, not in the one being walked.
  sceneRequests_ = std::move(later);
  // Higher priority first, then the order of asking: requests 4, 5 and 6 with priorities 0, 1 and
  // 0 run as 5, 4, 6.
  std::stable_sort(due.begin(), due.end(), [](const SceneRequest& a, const SceneRequest& b) {
    if (a.op->priority() != b.op->priority()) return a.op->priority() > b.op->priority();
    return a.order < b.order;
  });
  for (auto& r : due) {
    if (r.kind == SceneRequest::Load) ProcessLoad(r);
    else ProcessUnload(r);
  }
}

// The results are set before the callbacks run, so each callback sees a finished operation.
// Progress reaches 1 on failure too; only the failed flag tells the two apart.
void Engine::FinishOp(const AsyncOperationPtr& op, Scene scene, bool failed) {
  op->done_ = true;
  op->failed_ = failed;
  op->progress_ = 1.0f;
  op->scene_ = scene;
  std::vector<AsyncOperation::Callback> callbacks;
  // Swapped out first, so a callback that touches the operation's list cannot disturb the walk.
  callbacks.swap(op->callbacks_);
  for (auto& cb : callbacks) {
    try {
      cb(*op);
    } catch (const std::exception& e) {
      Log::Error(fmt::format("Exception in a scene operation's completion handler: {}", e.what()));
    }
  }
}

// Index, path and file are checked before the old scenes go, so a single load that fails on one of
// them leaves the current scenes as they were. After that the scene is built asleep, marked
// loaded, made active if need be, and only then woken.
void Engine::ProcessLoad(SceneRequest& r) {
  std::string name = r.name;
  if (r.buildIndex >= 0) {
    if (r.buildIndex >= static_cast<int>(buildList.size())) {
      Log::Error(fmt::format("Scene with build index {} couldn't be loaded: the build list has {} scenes",
                             r.buildIndex, buildList.size()));
      FinishOp(r.op, Scene(), true);
      return;
    }
    name = buildList[r.buildIndex];
  }
  SceneBuilder builder;
  Json doc;
  std::string path = r.path;
  SceneTemplate* prebuilt = nullptr;
  auto b = builders.find(name);
  // A builder wins over a content file of the same name, but an explicit path in the request
  // bypasses the builders.
  if (path.empty() && b != builders.end()) {
    builder = b->second;
  } else {
    if (path.empty()) {
      path = Content::IsSafeRelativePath(name) ? Content::Find("scenes/" + name + ".json") : std::string();
    }
    if (path.empty()) {
      Log::Error(fmt::format("Scene '{}' couldn't be loaded: it is neither in the content folder nor built in", name));
      FinishOp(r.op, Scene(), true);
      return;
    }
    if (r.mode == LoadSceneMode::Additive) prebuilt = FindSceneTemplate(path);
    if (!prebuilt && !ReadSceneFile(name, path, doc)) {
      FinishOp(r.op, Scene(), true);
      return;
    }
  }

  if (r.mode == LoadSceneMode::Single) {
    // Copied because UnloadSceneNow erases from loadedOrder_ as it goes.
    std::vector<SceneData*> old = loadedOrder_;
    for (SceneData* s : old) UnloadSceneNow(s);
  }

  int buildIndex = -1;
  for (size_t i = 0; i < buildList.size(); ++i)
    if (buildList[i] == name) buildIndex = static_cast<int>(i);
  SceneData* s = CreateScene(name, path, buildIndex);
  SceneData* previousLoading = loadingScene_;
  loadingScene_ = s;
  if (builder) {
    try {
      builder(Scene(s->handle));
    } catch (const std::exception& e) {
      Log::Error(fmt::format("Scene '{}': its builder threw: {}", name, e.what()));
    }
  } else if (r.mode == LoadSceneMode::Additive) {
    if (!prebuilt) prebuilt = &BuildSceneTemplate(path, doc);
    InstantiateSceneTemplate(*prebuilt, s);
  } else {
    ReadContext ctx(path);
    BuildSceneFromJson(doc, s, ctx);
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "objects") s->settings[it.key()] = it.value();
  }
  loadingScene_ = previousLoading;
  s->isLoaded = true;
  loadedOrder_.push_back(s);
  // Done before the objects wake, so their Awake already finds the new scene active. An additive
  // load takes over only when no scene is active.
  if (r.mode == LoadSceneMode::Single || !ActiveScene()) SetActiveScene(s);
  // Waking runs game code that may add roots or move them to another scene, hence the copy and the
  // check of each root before its turn.
  std::vector<GameObject*> roots = s->roots;
  for (GameObject* g : roots)
    if (IsAlive(g) && g->scene_ == s) PropagateActive(g, true);
  FinishOp(r.op, Scene(s->handle), false);
  auto handlers = sceneLoadedHandlers;
  for (auto& [token, h] : handlers) {
    try {
      h(Scene(s->handle), r.mode);
    } catch (const std::exception& e) {
      Log::Error(fmt::format("Exception in a scene-loaded handler: {}", e.what()));
    }
  }
}

namespace {
// What tells a rewritten scene file from the one its template was built from.
void StampOf(const std::string& path, std::uintmax_t& size, std::filesystem::file_time_type& written) {
  // The error_code overloads report failure without throwing; a file that cannot be examined gets
  // size 0 and a default time.
  std::error_code ec;
  size = std::filesystem::file_size(path, ec);
  if (ec) size = 0;
  written = std::filesystem::last_write_time(path, ec);
  if (ec) written = {};
}
}  // namespace

// Returns a template only while both size and write time match the file. A stale one is destroyed
// and forgotten here, so null tells the caller to read and build afresh.
Engine::SceneTemplate* Engine::FindSceneTemplate(const std::string& path) {
  auto it = sceneTemplates_.find(path);
  if (it == sceneTemplates_.end()) return nullptr;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type written{};
  StampOf(path, size, written);
  if (size == it->second.size && written == it->second.written) return &it->second;
  // The file changed since it was built: its next load reads it again.
  for (GameObject* root : it->second.roots)
    if (IsAlive(root)) DestroyObjectNow(root);
  sceneTemplates_.erase(it);
  return nullptr;
}

// Call it only after FindSceneTemplate returned null for this path: an entry still in the map
// would be reused and keep its old settings.
Engine::SceneTemplate& Engine::BuildSceneTemplate(const std::string& path, const Json& doc) {
  SceneTemplate& t = sceneTemplates_[path];
  StampOf(path, t.size, t.written);
  ReadContext ctx(path);
  SceneLoader::BuildScene(doc, TemplateStore(), ctx, &t.roots);
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "objects") t.settings[it.key()] = it.value();
  return t;
}

bool Engine::ReadSceneFile(const std::string& name, const std::string& path, Json& doc) {
  std::string text;
  if (!Content::ReadText(path, text)) {
    Log::Error(fmt::format("Scene '{}' couldn't be loaded: cannot read {}", name, path));
    return false;
  }
  // With exceptions turned off, malformed text gives a discarded value. Valid JSON of another
  // kind, such as an array, is refused as well, since the builders go by keys.
  doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    Log::Error(fmt::format("Scene '{}' couldn't be loaded: {} is not a JSON object", name, path));
    return false;
  }
  return true;
}

// Does the reading and building ahead of time, so the first additive load only has to copy.
// Templates are keyed by the path string, so it must be spelled as the load will spell it.
bool Engine::PrepareSceneFile(const std::string& path) {
  if (FindSceneTemplate(path)) return true;
  Json doc;
  if (!ReadSceneFile(path, path, doc)) return false;
  BuildSceneTemplate(path, doc);
  return true;
}

void Engine::InstantiateSceneTemplate(const SceneTemplate& t, SceneData* s) {
  std::vector<const GameObject*> originals;
  originals.reserve(t.roots.size());
  for (GameObject* root : t.roots)
    if (IsAlive(root)) originals.push_back(root);
  std::vector<GameObject*> copies(originals.size(), nullptr);
  CloneTrees(originals.data(), originals.size(), nullptr, s, copies.data());
  for (GameObject* copy : copies) WakeTree(copy);  // asleep still: the scene is not loaded yet
  s->settings = t.settings;
}

void Engine::ProcessUnload(SceneRequest& r) {
  SceneData* s = FindScene(r.sceneHandle);
  if (!s || !s->isLoaded || s->isTemplateStore || s->isKeptAcrossLoads) {
    Log::Error("Unloading a scene that is not loaded");
    FinishOp(r.op, Scene(), true);
    return;
  }
  // The template store and the kept scene do not count here, as neither is in loadedOrder_.
  if (loadedOrder_.size() == 1) {
    Log::Error(fmt::format("Scene '{}' is the last loaded scene and cannot be unloaded", s->name));
    FinishOp(r.op, Scene(), true);
    return;
  }
  // Saved first, because UnloadSceneNow frees the record.
  int handle = s->handle;
  UnloadSceneNow(s);
  FinishOp(r.op, Scene(handle), false);
}

// Objects are destroyed at once, not at the end of the frame. The record itself goes last, so the
// handlers can still look the scene up by its handle, though it no longer counts as loaded.
void Engine::UnloadSceneNow(SceneData* s) {
  std::vector<GameObject*> roots = s->roots;
  for (GameObject* g : roots)
    if (IsAlive(g)) DestroyObjectNow(g);
  s->isLoaded = false;
  loadedOrder_.erase(std::remove(loadedOrder_.begin(), loadedOrder_.end(), s), loadedOrder_.end());
  // The earliest loaded of the remaining scenes takes over. When a single load replaces scenes 1
  // (active) and 2 with 3, the active-scene handlers hear 1 to 2, 2 to 0, then 0 to 3.
  if (activeScene_ == s->handle) SetActiveScene(loadedOrder_.empty() ? nullptr : loadedOrder_.front());
  auto handlers = sceneUnloadedHandlers;
  for (auto& [token, h] : handlers) {
    try {
      h(Scene(s->handle));
    } catch (const std::exception& e) {
      Log::Error(fmt::format("Exception in a scene-unloaded handler: {}", e.what()));
    }
  }
  // Searched for only now, since handlers may have created scenes and moved the vector's contents.
  for (auto it = scenes_.begin(); it != scenes_.end(); ++it) {
    if (it->get() == s) {
      scenes_.erase(it);
      break;
    }
  }
}

}  // namespace sky
