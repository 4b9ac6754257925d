// The engine kernel: current engine, lifecycle, systems, the frame, objects and components, focus and quit.
// The scene manager (scenes and the load queue) is in EngineScenes.cpp.
#include "platform/core/Engine.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/core/Event.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Resources.h"
#include "platform/core/SceneLoader.h"

namespace sky {

namespace {
Engine* g_current = nullptr;
// Every engine alive, oldest first: when the current one ends, the newest of the others takes over.
std::vector<Engine*>& LiveEngines() {
  static std::vector<Engine*> engines;
  return engines;
}
}  // namespace

// Aborts instead of returning when there is no engine, so code that may run without one has to ask
// HasCurrent first.
Engine& Engine::Current() {
  if (!g_current) {
    Log::Error("No engine is running; create a sky::Engine first");
    std::abort();
  }
  return *g_current;
}

bool Engine::HasCurrent() { return g_current != nullptr; }

void Engine::MakeCurrent() { g_current = this; }

// Ids start at 1 and are not reused, so 0 means no engine, and a stored id can later be checked
// with IsLive without touching a pointer to a dead engine.
uint64_t Engine::CurrentId() { return g_current ? g_current->id_ : 0; }

bool Engine::IsLive(uint64_t id) {
  for (const Engine* e : LiveEngines())
    if (e->id_ == id) return true;
  return false;
}

// Slots are made on demand and start empty. Growing past the reserved capacity moves them, so a
// returned reference should not be kept across a call with a higher index.
std::unique_ptr<detail::EngineLocalSlot>& Engine::LocalSlot(uint32_t index) {
  if (index >= locals_.size()) locals_.resize(index + 1);
  return locals_[index];
}

EngineScope::EngineScope(Engine& engine) : previous_(Engine::HasCurrent() ? &Engine::Current() : nullptr) {
  engine.MakeCurrent();
}

// Scopes nest: each puts back the engine it found. If there was none, the scoped engine simply
// stays current.
EngineScope::~EngineScope() {
  if (previous_) previous_->MakeCurrent();
}

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
  static uint64_t nextId = 1;
  id_ = nextId++;
  LiveEngines().push_back(this);
  // Set before any scene is created, so code reached from the rest of the constructor already
  // finds this engine as the current one.
  g_current = this;
  locals_.reserve(64);
  random_.Seed(options_.seed);
  time_.fixedDeltaTime = options_.fixedDeltaTime;
  if (!options_.contentRoots.empty()) Content::SetRoots(options_.contentRoots);
  // Like the engines the game was designed for, there is always an active scene to put new objects in.
  SceneData* first = CreateScene("Untitled", "", -1);
  first->isLoaded = true;
  loadedOrder_.push_back(first);
  activeScene_ = first->handle;
}

Engine::~Engine() {
  Engine* previous = g_current;
  // The OnDisable and OnDestroy calls below reach the engine through Current(), so this one has to
  // be current while it shuts down, even if another was.
  g_current = this;
  shuttingDown_ = true;
  // Systems hear of the shutdown first, while the scene objects still exist.
  for (size_t i = 0; i < systemsSorted_.size(); ++i) systemsSorted_[i]->OnEngineShutdown();
  // Scene objects get their OnDisable and OnDestroy, as on quitting.
  std::vector<SceneData*> scenes = loadedOrder_;
  if (keptScene_) scenes.push_back(keptScene_);
  for (SceneData* s : scenes) {
    // A copy, because DestroyObjectNow takes objects out of the scene's root list. IsAlive then
    // skips roots that an earlier callback has already destroyed.
    std::vector<GameObject*> roots = s->roots;
    for (GameObject* r : roots)
      if (IsAlive(r)) DestroyObjectNow(r);
  }
  routines_.Clear();
  // Templates never woke; they go without calls.
  while (!objects_.empty()) objects_.pop_back();
  systemsSorted_.clear();
  systemsByType_.clear();
  while (!systems_.empty()) systems_.pop_back();
  Resources::ClearCache();
  // Last, after every object: OnDestroy calls still read their Instance slots and flags.
  for (size_t i = locals_.size(); i-- > 0;) locals_[i].reset();
  locals_.clear();
  auto& live = LiveEngines();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  // Another engine that was current before stays so; only when this one was current does the
  // newest survivor take over.
  g_current = previous != this ? previous : (live.empty() ? nullptr : live.back());
}

// ---- systems ---------------------------------------------------------------------------------------

void Engine::AddSystem(std::type_index type, std::unique_ptr<EngineSystem> sys) {
  // Entered in the type map at once, even when the system has to wait for its place in the walking
  // order.
  systemsByType_[type] = sys.get();
  // A system made while the systems are being walked joins after the walk, so none runs twice or is skipped.
  if (systemsWalking_ > 0) pendingSystems_.push_back(sys.get());
  else InsertSorted(sys.get());
  systems_.push_back(std::move(sys));
}

void Engine::InsertSorted(EngineSystem* sys) {
  systemsSorted_.push_back(sys);
  // The stable sort keeps systems of equal Order() in the sequence in which they were added.
  std::stable_sort(systemsSorted_.begin(), systemsSorted_.end(),
                   [](EngineSystem* a, EngineSystem* b) { return a->Order() < b->Order(); });
}

// Calls each system in order. An exception is logged and the walk goes on with the next system.
// Walks may nest, so systemsWalking_ is a depth, and pending systems are inserted only when the
// outermost walk ends; inserting earlier would shift the entries under a running index.
template <class F>
void Engine::WalkSystems(const F& call) {
  ++systemsWalking_;
  for (size_t i = 0; i < systemsSorted_.size(); ++i) {
    EngineSystem* s = systemsSorted_[i];
    try {
      call(*s);
    } catch (const std::exception& e) {
      Log::Error(fmt::format("Exception in engine system {}: {}", ShortTypeName(typeid(*s)), e.what()));
    }
  }
  if (--systemsWalking_ == 0 && !pendingSystems_.empty()) {
    std::vector<EngineSystem*> pending;
    pending.swap(pendingSystems_);
    for (EngineSystem* s : pending) InsertSorted(s);
  }
}

void Engine::RunSystems(FramePhase phase) {
  WalkSystems([phase](EngineSystem& s) {
    switch (phase) {
      case FramePhase::FrameStart: s.OnFrameStart(); break;
      case FramePhase::Pump: s.OnPump(); break;
      case FramePhase::FixedStep: s.OnFixedStep(); break;
      case FramePhase::AfterUpdate: s.OnAfterUpdate(); break;
      case FramePhase::Render: s.OnRender(); break;
      case FramePhase::EndOfFrame: s.OnEndOfFrame(); break;
    }
  });
}

// ---- the frame -------------------------------------------------------------------------------------

void Engine::Step(double deltaSeconds) {
  EngineScope scope(*this);
  if (deltaSeconds < 0) deltaSeconds = 0;
  TimeState& t = time_;
  ++t.frameCount;
  t.unscaledDeltaTime = static_cast<float>(deltaSeconds);
  t.unscaledTime += deltaSeconds;
  t.realtimeSinceStartup += deltaSeconds;
  // The cap limits game time only. With maximumDeltaTime 0.25 and timeScale 2, a step of 1 second
  // gives deltaTime 0.5 while unscaledDeltaTime stays 1.
  double capped = std::min(deltaSeconds, static_cast<double>(t.maximumDeltaTime));
  t.deltaTime = static_cast<float>(capped * t.timeScale);
  t.time += capped * t.timeScale;

  RunSystems(FramePhase::FrameStart);
  RunSystems(FramePhase::Pump);
  ProcessSceneRequests();
  RunStarts();
  RunFixedSteps();
  // A second pass, so components enabled during the fixed steps get their Start before the Update
  // walk of the same frame.
  RunStarts();
  WalkList(1, &Component::Update, "Update");
  routines_.RunFramePass();
  RunSystems(FramePhase::AfterUpdate);
  WalkList(2, &Component::LateUpdate, "LateUpdate");
  RunSystems(FramePhase::Render);
  routines_.RunEndOfFramePass();
  RunSystems(FramePhase::EndOfFrame);
  ProcessDestroys();
  if (shiftPending_) {
    // Flag and sum are cleared before the shift runs, so a request made by one of its callbacks is
    // kept for the next frame instead of being wiped.
    shiftPending_ = false;
    const Vector3 delta = pendingShift_;
    pendingShift_ = Vector3::zero();
    ShiftWorld(delta);
  }
}

// Requests made within a frame add up and are applied as one shift at its end.
void Engine::RequestWorldShift(Vector3 delta) {
  pendingShift_ += delta;
  shiftPending_ = true;
}

// Gathers components that have had Awake, disabled ones and those on inactive objects included,
// since they may hold world positions too. Subtrees being destroyed are skipped.
void Engine::CollectShiftTargets(GameObject* go) {
  if (go->destroying_) return;
  for (auto& c : go->components_)
    if (c->awoken_ && !c->destroyed_) shiftTargets_.emplace_back(c.get());
  for (Transform* child : go->transform_->children_) CollectShiftTargets(child->gameObject());
}

void Engine::ShiftWorld(Vector3 delta) {
  EngineScope scope(*this);
  if (!std::isfinite(delta.x) || !std::isfinite(delta.y) || !std::isfinite(delta.z)) {
    Log::Error("Engine: a world shift that is not finite was ignored");
    return;
  }
  // A zero shift makes no calls and leaves worldShiftCount_ alone.
  if (delta.x == 0.0f && delta.y == 0.0f && delta.z == 0.0f) return;
  WalkSystems([delta](EngineSystem& s) { s.OnBeforeWorldShift(delta); });
  // Only roots move: children follow their parents. The template store never runs, so its objects stay.
  shiftTargets_.clear();
  auto shiftScene = [&](SceneData* s) {
    for (GameObject* root : s->roots) {
      if (root->destroying_) continue;
      Transform* t = root->transform_;
      if (t->MovesWithWorld()) t->set_localPosition(t->localPosition() + delta);
      CollectShiftTargets(root);
    }
  };
  for (SceneData* s : loadedOrder_) shiftScene(s);
  if (keptScene_) shiftScene(keptScene_);
  // Callbacks start only after all the roots have moved, so each sees a consistent world. The
  // targets are weak references because one callback may destroy another's component.
  for (auto& r : shiftTargets_)
    if (Component* c = r.Get()) Invoke(c, "OnWorldShift", [&] { c->OnWorldShift(delta); });
  shiftTargets_.clear();
  // The origin moves the opposite way, which keeps position + worldOrigin_ constant: a shift of
  // -1000 on x takes an object from 1000 to 0 and the origin from 0 to 1000.
  worldOrigin_.x -= delta.x;
  worldOrigin_.y -= delta.y;
  worldOrigin_.z -= delta.z;
  ++worldShiftCount_;
  WalkSystems([delta](EngineSystem& s) { s.OnWorldShift(delta); });
}

void Engine::Run(int frames, double deltaSeconds) {
  for (int i = 0; i < frames; ++i) Step(deltaSeconds);
}

void Engine::RunFixedSteps() {
  TimeState& t = time_;
  const double step = t.fixedDeltaTime;
  // Fixed time catches up with game time in whole steps and the rest carries over. With a step of
  // 0.02 and time 0.05, steps end at 0.02 and 0.04, and 0.01 is left for the next frame. The small
  // tolerance keeps rounding from delaying a step that is exactly due. The step has to be
  // positive, or the loop would not end.
  while (t.fixedTime + step <= t.time + 1e-9) {
    t.fixedTime += step;
    t.inFixedStep = true;
    // Components enabled by the previous fixed step get their Start before their first
    // FixedUpdate.
    RunStarts();
    WalkList(0, &Component::FixedUpdate, "FixedUpdate");
    RunSystems(FramePhase::FixedStep);
    routines_.RunFixedPass();
    t.inFixedStep = false;
    ++t.fixedStepCount;
  }
}

// Calls fn, which dispatches virtually, on the components in the list. The size is taken once, so
// components added during the walk wait for the next one. Those removed during it leave a null
// entry, which keeps the remaining indices valid.
void Engine::WalkList(int list, void (Component::*fn)(), const char* name) {
  UpdateList& l = lists_[list];
  ++l.walking;
  const size_t n = l.items.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = l.items[i];
    if (!c) continue;
    Invoke(c, name, [&] { (c->*fn)(); });
  }
  --l.walking;
  Compact(l, list);
}

// Closes the gaps while keeping the order, and updates the stored positions: [A, null, B] becomes
// [A, B] and B's index goes from 2 to 1. It waits while a walk of this list is running, as moving
// entries would make that walk skip some.
void Engine::Compact(UpdateList& l, int list) {
  if (!l.holes || l.walking > 0) return;
  size_t w = 0;
  for (size_t i = 0; i < l.items.size(); ++i) {
    Component* c = l.items[i];
    if (!c) continue;
    c->listIndex_[list] = static_cast<int32_t>(w);
    l.items[w++] = c;
  }
  l.items.resize(w);
  l.holes = false;
}

void Engine::RunStarts() {
  // The size is read again on each turn, so components queued by a Start call are started in this
  // same pass.
  for (size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i];
    if (!c) continue;
    // Entry and flags are settled before the call. If Start disables the component and enables it
    // again, Register then sees it as started and does not queue it twice.
    startQueue_[i] = nullptr;
    c->startIndex_ = -1;
    c->started_ = true;
    Ref<Component> ref(c);
    Invoke(c, "Start", [&] { c->Start(); });
    // Start may have destroyed or disabled its own component; only one that is still enabled joins
    // the per-frame lists.
    if (ref && c->enableCalled_) AddToLists(c);
  }
  startQueue_.clear();
}

// Takes slot and generation instead of a pointer, because the callback that threw may already have
// destroyed its component.
void Engine::LogCallbackError(uint32_t slot, uint32_t gen, const char* callback, const char* what) {
  auto* c = dynamic_cast<Component*>(ObjectRegistry::Get(slot, gen));
  if (c) {
    Log::Error(fmt::format("Exception in {}.{} on '{}': {}", c->TypeName(), callback, c->GetName(), what));
  } else {
    Log::Error(fmt::format("Exception in {} of a component destroyed meanwhile: {}", callback, what));
  }
}

// ---- lifecycle -------------------------------------------------------------------------------------

void Engine::Register(Component* c) {
  if (!c->started_) {
    if (!(c->type_->callbacks & kCallStart)) {
      c->started_ = true;
      AddToLists(c);
      return;
    }
    if (c->startIndex_ < 0) {
      c->startIndex_ = static_cast<int32_t>(startQueue_.size());
      startQueue_.push_back(c);
    }
    return;
  }
  AddToLists(c);
}

// Adds the component only to lists whose callback its type overrides. A listIndex_ of 0 or more
// means it is already there, which makes repeated calls harmless.
void Engine::AddToLists(Component* c) {
  static constexpr uint32_t bits[3] = {kCallFixedUpdate, kCallUpdate, kCallLateUpdate};
  for (int k = 0; k < 3; ++k) {
    if (!(c->type_->callbacks & bits[k]) || c->listIndex_[k] >= 0) continue;
    c->listIndex_[k] = static_cast<int32_t>(lists_[k].items.size());
    lists_[k].items.push_back(c);
  }
}

// Clears entries instead of erasing them, because RunStarts or WalkList may be iterating over
// these vectors. WalkList compacts its list later, and RunStarts empties the queue as a whole.
void Engine::Unregister(Component* c) {
  if (c->startIndex_ >= 0) {
    startQueue_[c->startIndex_] = nullptr;
    c->startIndex_ = -1;
  }
  for (int k = 0; k < 3; ++k) {
    if (c->listIndex_[k] < 0) continue;
    lists_[k].items[c->listIndex_[k]] = nullptr;
    lists_[k].holes = true;
    c->listIndex_[k] = -1;
  }
}

void Engine::ActivateComponent(Component* c) {
  if (c->destroyed_ || c->destroyPending_) return;
  GameObject* go = c->gameObject_;
  // Awake runs once and does not depend on enabled_, so a disabled component on an active object
  // still gets it. The enabled state is read only afterwards, because Awake may change it or
  // destroy the component.
  if (!c->awoken_) {
    c->awoken_ = true;
    Ref<Component> ref(c);
    Invoke(c, "Awake", [&] { c->Awake(); });
    if (!ref) return;
  }
  if (c->enabled_ && go->activeInHierarchy_ && !c->enableCalled_) {
    // Set before OnEnable, so a nested activation from inside that callback does not enable the
    // component twice.
    c->enableCalled_ = true;
    Register(c);
    Invoke(c, "OnEnable", [&] { c->OnEnable(); });
  }
}

// Takes the component out of the lists before OnDisable, so that it gets no more frame calls.
// Coroutines are stopped afterwards, which also ends any that OnDisable started.
void Engine::DeactivateComponent(Component* c) {
  if (!c->enableCalled_) return;
  c->enableCalled_ = false;
  Unregister(c);
  Ref<Component> ref(c);
  Invoke(c, "OnDisable", [&] { c->OnDisable(); });
  if (ref)
    if (auto* b = dynamic_cast<Behaviour*>(c)) routines_.StopAll(b);
}

// Hands ownership of c to the object. Its type_ has to be set already, because activation reads
// the callback mask from it. The component is in the list before Awake runs, so that call can find
// it there.
void Engine::AttachComponent(GameObject* go, Component* c) {
  c->gameObject_ = go;
  go->components_.emplace_back(c);
  if (go->activeInHierarchy_) ActivateComponent(c);
}

void Engine::SetObjectActive(GameObject* go, bool value) {
  if (go->activeSelf_ == value) return;
  go->activeSelf_ = value;
  Transform* p = go->transform_->parent_;
  // Under an inactive parent only activeSelf_ changes; the object follows when the parent becomes
  // active.
  PropagateActive(go, p ? p->gameObject()->activeInHierarchy_ : true);
}

void Engine::SetComponentEnabled(Component* c, bool value) {
  if (c->enabled_ == value) return;
  c->enabled_ = value;
  // On an inactive object the flag is merely stored, and ActivateComponent reads it once the
  // object becomes active.
  if (!c->gameObject_->activeInHierarchy_) return;
  if (value) ActivateComponent(c);
  else DeactivateComponent(c);
}

// Recomputes the effective active state and carries a change down the tree. Objects still under
// construction, being destroyed, in a scene that is not loaded or in the template store count as
// inactive whatever activeSelf_ says. If the result is unchanged, the subtree is left alone.
void Engine::PropagateActive(GameObject* go, bool parentActive) {
  SceneData* s = go->scene_;
  bool now = go->activeSelf_ && parentActive && !go->constructing_ && !go->destroying_ && s && s->isLoaded &&
             !s->isTemplateStore;
  if (now == go->activeInHierarchy_) return;
  go->activeInHierarchy_ = now;
  Ref<GameObject> self(go);
  // Callbacks may change the object or its children while this runs; every step re-reads the state.
  // A callback may destroy components or children in the middle: an index only advances past an entry
  // that is still there.
  for (size_t i = 0; i < go->components_.size();) {
    Component* c = go->components_[i].get();
    if (now) {
      // A callback has switched the object back, and the nested call has already dealt with its
      // components, so this pass must not go on in the old direction.
      if (!go->activeInHierarchy_) break;
      ActivateComponent(c);
    } else {
      if (go->activeInHierarchy_) break;
      DeactivateComponent(c);
    }
    if (!self) return;
    if (i < go->components_.size() && go->components_[i].get() == c) ++i;
  }
  Transform* t = go->transform_;
  for (size_t i = 0; i < t->children_.size();) {
    Transform* child = t->children_[i];
    PropagateActive(child->gameObject(), go->activeInHierarchy_);
    if (!self) return;
    if (i < t->children_.size() && t->children_[i] == child) ++i;
  }
}

// ---- objects ---------------------------------------------------------------------------------------

GameObject* Engine::NewObject(std::string name, SceneData* scene, const ComponentType* transformType) {
  auto owned = std::unique_ptr<GameObject>(new GameObject(std::move(name), scene));
  GameObject* go = owned.get();
  // The position in objects_ lets FreeObject remove the object without a search.
  go->ownerIndex_ = objects_.size();
  objects_.push_back(std::move(owned));
  const ComponentType& tt = transformType ? *transformType : ComponentTypeOf<Transform>();
  auto* t = static_cast<Transform*>(tt.create());
  t->type_ = &tt;
  t->gameObject_ = go;
  go->transform_ = t;
  go->components_.emplace_back(t);
  if (scene) scene->roots.push_back(go);
  return go;
}

// Prefers the scene being loaded, then the active one, then the one loaded longest. With none of
// these, an empty scene is made and becomes active, so the result is not null.
SceneData* Engine::TargetSceneForNewObjects() {
  if (loadingScene_) return loadingScene_;
  SceneData* s = ActiveScene();
  if (s) return s;
  if (!loadedOrder_.empty()) return loadedOrder_.front();
  SceneData* fresh = CreateScene("Untitled", "", -1);
  fresh->isLoaded = true;
  loadedOrder_.push_back(fresh);
  activeScene_ = fresh->handle;
  return fresh;
}

void Engine::DetachRoot(GameObject* go) {
  if (!go->scene_) return;
  auto& r = go->scene_->roots;
  auto it = std::find(r.begin(), r.end(), go);
  if (it != r.end()) r.erase(it);
}

// An index that is negative or past the end appends, and a root already listed is left where it
// is. Index 1 in [A, B] gives [A, go, B].
void Engine::AddRoot(GameObject* go, SceneData* scene, int index) {
  if (!scene) return;
  auto& r = scene->roots;
  if (std::find(r.begin(), r.end(), go) != r.end()) return;
  if (index < 0 || index > static_cast<int>(r.size())) r.push_back(go);
  else r.insert(r.begin() + index, go);
}

// The scene pointer changes for the whole subtree, but only a parentless object also moves between
// root lists. Active states are not updated here; KeepAcrossLoads does that itself.
void Engine::MoveToScene(GameObject* root, SceneData* scene) {
  if (root->scene_ == scene) return;
  bool isRoot = root->transform_->parent_ == nullptr;
  if (isRoot) DetachRoot(root);
  std::vector<GameObject*> subtree;
  CollectSubtree(root, subtree);
  for (GameObject* g : subtree) g->scene_ = scene;
  if (isRoot) AddRoot(root, scene);
}

void Engine::KeepAcrossLoads(GameObject* go) {
  MoveToScene(go, KeptScene());
  PropagateActive(go, true);
}

void Engine::CollectSubtree(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (Transform* c : go->transform_->children_) CollectSubtree(c->gameObject(), out);
}

void Engine::DestroyLater(Object* obj, float delay) {
  if (!IsAlive(obj)) return;
  if (auto* c = dynamic_cast<Component*>(obj)) {
    if (dynamic_cast<Transform*>(c) && c->gameObject()->transform() == c) {
      Log::Error(fmt::format("Cannot destroy the Transform of '{}'; destroy the object instead", c->GetName()));
      return;
    }
    // Only immediate requests mark the object, which drops repeats and keeps a marked component
    // from being activated. A delayed one leaves it fully working until its time.
    if (delay <= 0) {
      if (c->destroyPending_) return;
      c->destroyPending_ = true;
    }
  } else if (auto* go = dynamic_cast<GameObject*>(obj)) {
    if (delay <= 0) {
      if (go->destroyPending_) return;
      go->destroyPending_ = true;
    }
  }
  // Stores slot and generation, so an object destroyed before its turn is just not found. The due
  // time is in scaled game time, and a negative delay counts as 0.
  destroyQueue_.push_back({obj->handleSlot(), obj->handleGen(), time_.time + std::max(0.0f, delay)});
}

void Engine::DestroyNow(Object* obj) {
  if (!IsAlive(obj)) return;
  if (auto* go = dynamic_cast<GameObject*>(obj)) DestroyObjectNow(go);
  else if (auto* c = dynamic_cast<Component*>(obj)) DestroyComponentNow(c);
}

void Engine::ProcessDestroys() {
  if (destroyQueue_.empty()) return;
  // Destroys requested by OnDestroy calls run in the same pass; delayed ones wait for their time.
  for (int round = 0; round < 64 && !destroyQueue_.empty(); ++round) {
    destroyScratch_.clear();
    destroyScratch_.swap(destroyQueue_);
    bool any = false;
    for (const PendingDestroy& d : destroyScratch_) {
      if (d.at > time_.time + 1e-9) {
        destroyQueue_.push_back(d);
        continue;
      }
      any = true;
      if (Object* o = ObjectRegistry::Get(d.slot, d.gen)) DestroyNow(o);
    }
    // A round with nothing due leaves only delayed entries, which further rounds would merely copy
    // back and forth.
    if (!any) break;
  }
}

// Destroys a whole tree in stages: mark it, disable its components, send OnDestroy, and only then
// detach and free it. Nothing in the tree is freed before its callbacks are done, so they can
// still reach its other objects. The mark turns a nested call for an object of the same tree into
// a no-op.
void Engine::DestroyObjectNow(GameObject* go) {
  if (go->destroying_) return;
  std::vector<GameObject*> subtree;
  CollectSubtree(go, subtree);
  size_t handled = 0;
  // OnDestroy calls may add children; keep going until the tree holds nothing unhandled.
  while (handled < subtree.size()) {
    size_t begin = handled;
    for (size_t i = begin; i < subtree.size(); ++i) subtree[i]->destroying_ = true;
    for (size_t i = begin; i < subtree.size(); ++i) {
      GameObject* g = subtree[i];
      if (!g->activeInHierarchy_) continue;
      g->activeInHierarchy_ = false;
      for (size_t k = 0; k < g->components_.size(); ++k) DeactivateComponent(g->components_[k].get());
    }
    for (size_t i = begin; i < subtree.size(); ++i) {
      GameObject* g = subtree[i];
      for (size_t k = 0; k < g->components_.size(); ++k) {
        Component* c = g->components_[k].get();
        if (c->destroyed_) continue;
        c->destroyed_ = true;
        // Repeated for behaviours that were not enabled, which DeactivateComponent returns from
        // early. Components that never woke get no OnDestroy.
        if (auto* b = dynamic_cast<Behaviour*>(c)) routines_.StopAll(b);
        if (c->awoken_) Invoke(c, "OnDestroy", [&] { c->OnDestroy(); });
      }
    }
    handled = subtree.size();
    std::vector<GameObject*> again;
    CollectSubtree(go, again);
    for (GameObject* g : again)
      if (!g->destroying_) subtree.push_back(g);
  }
  Transform* t = go->transform_;
  if (t->parent_) t->AttachTo(nullptr, -1);
  else DetachRoot(go);
  for (GameObject* g : subtree) {
    for (auto& c : g->components_) Unregister(c.get());
    FreeObject(g);
  }
}

void Engine::DestroyComponentNow(Component* c) {
  if (c->destroyed_) return;
  GameObject* go = c->gameObject_;
  // An object cannot exist without its transform, which goes only together with it.
  if (go->transform_ == c) return;
  DeactivateComponent(c);
  c->destroyed_ = true;
  if (auto* b = dynamic_cast<Behaviour*>(c)) routines_.StopAll(b);
  if (c->awoken_) Invoke(c, "OnDestroy", [&] { c->OnDestroy(); });
  // Needed a second time: an OnDisable that switched the component off and on again can have put
  // it back in the lists, which must not point to freed memory.
  Unregister(c);
  auto& list = go->components_;
  // Looked up only now, because the callbacks may have added or removed components. Erasing the
  // entry frees the component.
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == c) {
      list.erase(list.begin() + static_cast<long>(i));
      break;
    }
  }
}

// Appends without looking for a duplicate, so it may be called only while changedIndex_ is -1.
// With two entries, FreeObject would remove one and leave the other pointing to freed memory.
void Engine::NoteTransformChanged(Transform* t) {
  t->changedIndex_ = static_cast<int32_t>(changedTransforms_.size());
  changedTransforms_.push_back(t);
}

// Hands over the list and resets the indices, so later changes are noted afresh. FreeObject no
// longer tracks the pointers in `out`; use them before objects are destroyed.
void Engine::TakeChangedTransforms(std::vector<Transform*>& out) {
  for (Transform* t : changedTransforms_) t->changedIndex_ = -1;
  out.clear();
  std::swap(out, changedTransforms_);
}

void Engine::FreeObject(GameObject* go) {
  if (Transform* t = go->transform_; t != nullptr && t->changedIndex_ >= 0) {
    // Swap-removed, so the list never names freed memory and never grows with destroyed objects.
    Transform* last = changedTransforms_.back();
    changedTransforms_[static_cast<size_t>(t->changedIndex_)] = last;
    last->changedIndex_ = t->changedIndex_;
    changedTransforms_.pop_back();
    t->changedIndex_ = -1;
  }
  size_t idx = go->ownerIndex_;
  if (idx >= objects_.size() || objects_[idx].get() != go) return;
  // The last object fills the gap and takes over its index: freeing index 1 of 4 moves the object
  // at 3 to 1. The order of objects_ therefore means nothing.
  if (idx != objects_.size() - 1) {
    std::swap(objects_[idx], objects_.back());
    objects_[idx]->ownerIndex_ = idx;
  }
  objects_.pop_back();
}

// Copies a tree in two passes: first the objects and components, recorded in ctx as original and
// copy, then the fields. Copying fields only once the map is complete lets references within the
// tree be matched to their copies, even those created later. The result stays asleep until
// WakeTree is called.
GameObject* Engine::CloneTree(const GameObject* original, Transform* parent, SceneData* scene) {
  CloneContext ctx;
  std::vector<std::pair<const GameObject*, GameObject*>> pairs;
  std::function<GameObject*(const GameObject*, Transform*)> cloneRec = [&](const GameObject* src,
                                                                            Transform* under) -> GameObject* {
    GameObject* go = NewObject(src->name_, scene, src->transform_->type_);
    go->constructing_ = true;
    go->tag_ = src->tag_;
    go->layer_ = src->layer_;
    go->activeSelf_ = src->activeSelf_;
    ctx.Map(src, go);
    ctx.Map(src->transform_, go->transform_);
    if (under) {
      // NewObject listed the copy as a scene root, which it no longer is once it has a parent.
      DetachRoot(go);
      go->transform_->AttachTo(under, -1);
    }
    // Starts at 1 because NewObject has already made the transform.
    for (size_t i = 1; i < src->components_.size(); ++i) {
      const Component* sc = src->components_[i].get();
      if (sc->destroyed_ || !sc->type_->create) continue;
      Component* c = sc->type_->create();
      c->type_ = sc->type_;
      c->enabled_ = sc->enabled_;
      c->gameObject_ = go;
      go->components_.emplace_back(c);
      ctx.Map(sc, c);
    }
    pairs.emplace_back(src, go);
    for (Transform* child : src->transform_->children_) cloneRec(child->gameObject(), go->transform_);
    return go;
  };
  GameObject* root = cloneRec(original, parent);
  for (auto& [src, dst] : pairs) {
    // Counts copied components only, so the skip test below has to match the one used when
    // copying. From [Transform, destroyed, A] the copy is [Transform, A], and A at index 2 pairs
    // with index 1.
    size_t di = 0;
    for (size_t i = 0; i < src->components_.size(); ++i) {
      Component* sc = src->components_[i].get();
      if (sc->destroyed_ || !sc->type_->create) continue;
      Component* dc = dst->components_[di++].get();
      CopyFields(dc, sc, sc->type_->visitFields, ctx);
    }
  }
  return root;
}

void Engine::WakeTree(GameObject* root) {
  std::vector<GameObject*> subtree;
  CollectSubtree(root, subtree);
  // Cleared on the whole tree before anything is activated; an object still marked would be held
  // inactive by PropagateActive, along with its children.
  for (GameObject* g : subtree) g->constructing_ = false;
  Transform* p = root->transform_->parent_;
  PropagateActive(root, p ? p->gameObject()->activeInHierarchy_ : true);
}

// Visits parents before their children, first in the loaded scenes and then in the kept one. An
// inactive object hides its subtree unless includeInactive is set. The loops use indices and read
// the sizes again, so lists that grow during fn do not break them.
void Engine::ForEachObject(bool includeInactive, const std::function<void(GameObject*)>& fn) {
  std::function<void(GameObject*)> walk = [&](GameObject* go) {
    if (!includeInactive && !go->activeInHierarchy_) return;
    if (go->destroying_) return;
    fn(go);
    Transform* t = go->transform_;
    for (size_t i = 0; i < t->children_.size(); ++i) walk(t->children_[i]->gameObject());
  };
  auto walkScene = [&](SceneData* s) {
    for (size_t i = 0; i < s->roots.size(); ++i) walk(s->roots[i]);
  };
  for (size_t i = 0; i < loadedOrder_.size(); ++i) walkScene(loadedOrder_[i]);
  if (keptScene_) walkScene(keptScene_);
}

FrameStats Engine::Stats() const {
  FrameStats s;
  s.frames = time_.frameCount;
  size_t templates = 0;
  for (const auto& o : objects_)
    if (o->scene_ && o->scene_->isTemplateStore) ++templates;
  // Templates are stored among the objects but are not counted as alive.
  s.objectsAlive = objects_.size() - templates;
  s.routinesAlive = routines_.liveCount();
  return s;
}

// ---- focus and quit ----------------------------------------------------------------------------------

void Engine::SetApplicationFocus(bool focus) {
  // The calls use the static facades (Time, Find...), which must name this engine.
  EngineScope scope(*this);
  hasFocus_ = focus;
  // Targets are collected before the first call, as weak references, because a callback may create
  // or destroy objects. Only components that are enabled on active objects are told.
  std::vector<Ref<Component>> targets;
  ForEachObject(false, [&](GameObject* go) {
    for (auto& c : go->components_)
      if (c->enableCalled_) targets.emplace_back(c.get());
  });
  for (auto& r : targets)
    if (Component* c = r.Get()) Invoke(c, "OnApplicationFocus", [&] { c->OnApplicationFocus(focus); });
  WalkSystems([focus](EngineSystem& s) { s.OnApplicationFocus(focus); });
}

// Works like the focus change, but tells components only, not the systems.
void Engine::SetApplicationPause(bool paused) {
  EngineScope scope(*this);
  std::vector<Ref<Component>> targets;
  ForEachObject(false, [&](GameObject* go) {
    for (auto& c : go->components_)
      if (c->enableCalled_) targets.emplace_back(c.get());
  });
  for (auto& r : targets)
    if (Component* c = r.Get()) Invoke(c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
}

void Engine::Quit() {
  if (quitRequested_) return;
  // Set before the callbacks, so a Quit from inside one returns at once and OnApplicationQuit is
  // not sent twice. Nothing is destroyed here; that happens in the destructor.
  quitRequested_ = true;
  std::vector<Ref<Component>> targets;
  ForEachObject(false, [&](GameObject* go) {
    for (auto& c : go->components_)
      if (c->enableCalled_) targets.emplace_back(c.get());
  });
  for (auto& r : targets)
    if (Component* c = r.Get()) Invoke(c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
}

}  // namespace sky
