/*
 * Gives game code a handle-based view of the engine's scenes and turns load and unload calls into
 * queued requests. A Scene holds just an integer, looked up again at each query, so a handle whose
 * scene is gone answers with defaults (empty text, -1, 0, false) instead of dangling. Loads and
 * unloads fill an Engine::SceneRequest, and the operation returned by the queue reports the
 * outcome. SceneManager keeps no state itself: the build list, builders and event handlers belong
 * to the current Engine, so its functions need one to exist.
 */
#include "platform/core/Scene.h"

#include <fmt/format.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"

namespace sky {

namespace {
// name() and path() return references, so their fallback must outlive the call; a temporary string
// would dangle.
const std::string kEmpty;
Engine& E() { return Engine::Current(); }
}  // namespace

// Tests HasCurrent first, so a Scene can still be queried when no engine exists and then simply
// counts as invalid.
SceneData* Scene::data() const { return Engine::HasCurrent() ? E().FindScene(handle_) : nullptr; }
bool Scene::IsValid() const { return data() != nullptr; }
const std::string& Scene::name() const {
  SceneData* d = data();
  return d ? d->name : kEmpty;
}
const std::string& Scene::path() const {
  SceneData* d = data();
  return d ? d->path : kEmpty;
}
// -1 is also the value SceneData starts with, so it does not prove the handle is dead; IsValid()
// tells the two apart.
int Scene::buildIndex() const {
  SceneData* d = data();
  return d ? d->buildIndex : -1;
}
bool Scene::isLoaded() const {
  SceneData* d = data();
  return d && d->isLoaded;
}
int Scene::rootCount() const {
  SceneData* d = data();
  return d ? static_cast<int>(d->roots.size()) : 0;
}
void Scene::GetRootGameObjects(std::vector<GameObject*>& out) const {
  // Appends without clearing, so one vector can gather the roots of several scenes.
  if (SceneData* d = data()) out.insert(out.end(), d->roots.begin(), d->roots.end());
}
std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  GetRootGameObjects(out);
  return out;
}

void AsyncOperation::OnCompleted(Callback cb) {
  // A finished operation runs the callback inside this call and does not store it, so the caller
  // must be ready for it to run before OnCompleted returns.
  if (done_) {
    cb(*this);
    return;
  }
  callbacks_.push_back(std::move(cb));
}

void SceneManager::SetBuildList(std::vector<std::string> names) { E().buildList = std::move(names); }
const std::vector<std::string>& SceneManager::BuildList() { return E().buildList; }

// Exact match, first entry wins: with the list {"Menu", "Level1"}, "Level1" gives 1 and "level1"
// gives -1.
int SceneManager::BuildIndexOf(std::string_view name) {
  const auto& l = E().buildList;
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i] == name) return static_cast<int>(i);
  return -1;
}

void SceneManager::RegisterBuilder(const std::string& name, SceneBuilder builder) {
  E().builders[name] = std::move(builder);
}

bool SceneManager::CanLoad(std::string_view name) {
  // A registered builder settles the answer before the content folder is consulted. Otherwise
  // "Level1" is looked up as "scenes/Level1.json", and a name the path check refuses is not looked
  // up at all.
  if (E().builders.count(std::string(name))) return true;
  return Content::IsSafeRelativePath(name) && !Content::Find("scenes/" + std::string(name) + ".json").empty();
}

// Drops the operation, so a caller that must know about completion or failure needs
// LoadSceneAsync.
void SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) { LoadSceneAsync(name, mode); }
void SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) { LoadSceneAsync(buildIndex, mode); }

AsyncOperationPtr SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
  Engine::SceneRequest r{Engine::SceneRequest::Load};
  // The request waits in the queue, so it takes its own copy of the text behind the view.
  r.name = std::string(name);
  r.mode = mode;
  return E().QueueSceneRequest(std::move(r));
}

AsyncOperationPtr SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
  Engine::SceneRequest r{Engine::SceneRequest::Load};
  // A negative index becomes 1073741824, so the request still carries a non-negative index, one
  // far beyond a real build list.
  r.buildIndex = buildIndex < 0 ? 1 << 30 : buildIndex;
  r.mode = mode;
  return E().QueueSceneRequest(std::move(r));
}

AsyncOperationPtr SceneManager::LoadSceneFileAsync(const std::string& path, const std::string& name,
                                                   LoadSceneMode mode, int priority) {
  Engine::SceneRequest r{Engine::SceneRequest::Load};
  r.name = name;
  r.path = path;
  r.mode = mode;
  // The operation is created here, ahead of queueing, so that its priority is already set when the
  // engine receives the request.
  r.op = std::make_shared<AsyncOperation>();
  r.op->set_priority(priority);
  return E().QueueSceneRequest(std::move(r));
}

bool SceneManager::PrepareSceneFile(const std::string& path) { return E().PrepareSceneFile(path); }

bool SceneManager::PrepareScene(std::string_view name) {
  if (E().builders.count(std::string(name))) return true;  // built in code: nothing to read ahead
  const std::string path =
      Content::IsSafeRelativePath(name) ? Content::Find("scenes/" + std::string(name) + ".json") : std::string();
  // Empty both for a name the path check refused and for a file that was not found, so both end in
  // the same error.
  if (path.empty()) {
    Log::Error(fmt::format("Scene '{}' couldn't be prepared: it is not in the content folder", name));
    return false;
  }
  return E().PrepareSceneFile(path);
}

AsyncOperationPtr SceneManager::UnloadSceneAsync(Scene scene) {
  Engine::SceneRequest r{Engine::SceneRequest::Unload};
  r.sceneHandle = scene.handle();
  return E().QueueSceneRequest(std::move(r));
}

// The name is turned into a handle now, not when the request is carried out; with no match, a
// default Scene with handle 0 is queued.
AsyncOperationPtr SceneManager::UnloadSceneAsync(std::string_view name) { return UnloadSceneAsync(GetSceneByName(name)); }

AsyncOperationPtr SceneManager::UnloadSceneAsync(int buildIndex) {
  return UnloadSceneAsync(GetSceneByBuildIndex(buildIndex));
}

Scene SceneManager::GetActiveScene() {
  SceneData* s = E().ActiveScene();
  return Scene(s ? s->handle : 0);
}

bool SceneManager::SetActiveScene(Scene scene) {
  SceneData* s = scene.data();
  // The template store and the kept-across-loads scene are refused even when loaded, with the same
  // message as an invalid scene.
  if (!s || !s->isLoaded || s->isTemplateStore || s->isKeptAcrossLoads) {
    Log::Error("SetActiveScene: the scene is not loaded");
    return false;
  }
  E().SetActiveScene(s);
  return true;
}

int SceneManager::sceneCount() { return static_cast<int>(E().LoadedScenes().size()); }

Scene SceneManager::GetSceneAt(int index) {
  const auto& l = E().LoadedScenes();
  if (index < 0 || index >= static_cast<int>(l.size())) {
    Log::Error(fmt::format("GetSceneAt: index {} is out of range (scene count {})", index, l.size()));
    return Scene();
  }
  return Scene(l[index]->handle);
}

// Additive loads can leave several scenes with one name; the first in load order is returned.
Scene SceneManager::GetSceneByName(std::string_view name) {
  for (SceneData* s : E().LoadedScenes())
    if (s->name == name) return Scene(s->handle);
  return Scene();
}

Scene SceneManager::GetSceneByBuildIndex(int buildIndex) {
  for (SceneData* s : E().LoadedScenes())
    if (s->buildIndex == buildIndex) return Scene(s->handle);
  return Scene();
}

void SceneManager::MoveGameObjectToScene(GameObject* go, Scene scene) {
  SceneData* s = scene.data();
  if (!go || !s || !s->isLoaded) {
    Log::Error("MoveGameObjectToScene: the object or the scene is not valid");
    return;
  }
  // Only root objects can change scene; a child must be detached from its parent first.
  if (go->transform()->parent()) {
    Log::Error(fmt::format("MoveGameObjectToScene: '{}' is not a root object", go->name()));
    return;
  }
  E().MoveToScene(go, s);
  E().PropagateActive(go, true);
}

int SceneManager::AddSceneLoaded(std::function<void(Scene, LoadSceneMode)> handler) {
  // The three events draw tokens from one counter, so a token passed to another event's remove
  // function matches nothing there.
  int token = E().nextHandlerToken++;
  E().sceneLoadedHandlers.emplace_back(token, std::move(handler));
  return token;
}

void SceneManager::RemoveSceneLoaded(int token) {
  auto& v = E().sceneLoadedHandlers;
  std::erase_if(v, [&](const auto& p) { return p.first == token; });
}

int SceneManager::AddSceneUnloaded(std::function<void(Scene)> handler) {
  int token = E().nextHandlerToken++;
  E().sceneUnloadedHandlers.emplace_back(token, std::move(handler));
  return token;
}

void SceneManager::RemoveSceneUnloaded(int token) {
  auto& v = E().sceneUnloadedHandlers;
  std::erase_if(v, [&](const auto& p) { return p.first == token; });
}

}  // namespace sky

namespace sky {

int SceneManager::AddActiveSceneChanged(std::function<void(Scene, Scene)> handler) {
  int token = E().nextHandlerToken++;
  E().activeSceneChangedHandlers.emplace_back(token, std::move(handler));
  return token;
}

void SceneManager::RemoveActiveSceneChanged(int token) {
  std::erase_if(E().activeSceneChangedHandlers, [&](const auto& p) { return p.first == token; });
}

}  // namespace sky
