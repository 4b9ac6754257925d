// The engine: owns every object and scene, runs the frame, and hosts the systems that other modules plug in
// (physics, tweens, animation, audio, input, rendering, network pumps).
//
// One frame, in order:
//   frame-start systems (platform events, input) -> pumps (network, HTTP) -> finished scene loads/unloads
//   -> Start of new behaviours -> fixed steps of 0.02 s game time (FixedUpdate, physics and its trigger and
//   collision calls, fixed-step waits) -> Start of behaviours added meanwhile -> Update -> routines ->
//   after-update systems (tweens, animators, particles) -> LateUpdate -> render -> end-of-frame waits
//   -> delayed and deferred destroys.
//
// Lifecycle rules (the ones a component engine guarantees, and the choices made where they leave room):
// - Awake runs when a component is added to an active object, or when its object first becomes active in
//   the hierarchy. OnEnable follows at once if the component is enabled; Awake and OnEnable run per component,
//   then the children, depth first. Objects of a tree being built (scene load, Instantiate) wake only after
//   the whole tree exists and its references are set.
// - Start runs once, before the component's first FixedUpdate or Update, at the next Start point of the
//   frame. A component added during Update therefore starts (and first updates) in the next frame.
// - Update lists are walked up to the length they had when the walk began: a behaviour enabled in the middle
//   of a walk joins from the next walk; one disabled or destroyed in the middle is skipped at once.
// - OnDisable runs when a component is disabled, its object deactivated, or before OnDestroy. Disabling ends
//   the component's routines.
// - Destroy is deferred to the end of the frame; the object still answers until then. OnDestroy runs only for
//   components that had woken.
// - An exception thrown by a callback is caught here, logged with the object's name, and the frame goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/EngineLocal.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

namespace sky {

enum class FramePhase : int32_t { FrameStart, Pump, FixedStep, AfterUpdate, Render, EndOfFrame };

// A module's per-frame work. A system is created on first use (GetOrAddSystem) and lives with the engine.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void OnFrameStart() {}
  virtual void OnPump() {}
  virtual void OnFixedStep() {}
  virtual void OnAfterUpdate() {}
  virtual void OnRender() {}
  virtual void OnEndOfFrame() {}
  // Lower runs first within a phase.
  virtual int Order() const { return 0; }
  // Called before the engine destroys its objects.
  virtual void OnEngineShutdown() {}
  // The application window gained or lost the focus; called after the components have heard it, so a policy
  // kept here (a game's pause on focus loss) sees the state they left.
  virtual void OnApplicationFocus(bool /*hasFocus*/) {}
  // Around a move of the whole world (Engine::ShiftWorld): before any object has moved, and after every object
  // and component has. A system that keeps world positions of its own moves them in the second.
  virtual void OnBeforeWorldShift(Vector3 /*delta*/) {}
  virtual void OnWorldShift(Vector3 /*delta*/) {}
};

// Where the world's (0, 0, 0) lies in the frame the session started in, summed in double over every shift,
// so a distance measured across shifts stays exact.
struct WorldOrigin {
  double x = 0.0, y = 0.0, z = 0.0;
};

struct EngineOptions {
  uint32_t seed = 0x5eed1234u;
  float fixedDeltaTime = 0.02f;
  // Content folders searched for scenes, prefabs and resources, first match wins. Empty: the default.
  std::vector<std::string> contentRoots;
};

struct FrameStats {
  int64_t frames = 0;
  size_t objectsAlive = 0;
  size_t routinesAlive = 0;
};

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine the static APIs (Time, SceneManager, Find, the Instance slots...) talk to. A new engine becomes
  // current, Step makes its engine current for the frame, and when the current engine ends the one made before
  // it takes over. Engines share the thread they run on; each keeps its own objects, scenes and resources.
  static Engine& Current();
  static bool HasCurrent();
  void MakeCurrent();
  // A number no other engine of this process has had; 0 is none. Work an engine started (a request, a download)
  // keeps it, so the answer reaches that engine and is dropped once it has ended.
  uint64_t id() const { return id_; }
  static uint64_t CurrentId();
  static bool IsLive(uint64_t id);

  // Runs one frame of `deltaSeconds` real time.
  void Step(double deltaSeconds);
  // Runs `frames` frames of `deltaSeconds` each.
  void Run(int frames, double deltaSeconds);

  void SetApplicationFocus(bool hasFocus);
  void SetApplicationPause(bool paused);
  void Quit();
  bool quitRequested() const { return quitRequested_; }
  bool hasFocus() const { return hasFocus_; }

  TimeState& time() { return time_; }
  const TimeState& time() const { return time_; }
  RoutineRunner& routines() { return routines_; }
  // The seeded random behind sky::Random.
  RandomGenerator& random() { return random_; }
  // The engine's values of the EngineLocal statics (EngineLocal.h).
  std::unique_ptr<detail::EngineLocalSlot>& LocalSlot(uint32_t index);

  template <class T>
  T& GetOrAddSystem() {
    auto it = systemsByType_.find(std::type_index(typeid(T)));
    if (it != systemsByType_.end()) return *static_cast<T*>(it->second);
    auto sys = std::make_unique<T>();
    T& ref = *sys;
    AddSystem(std::type_index(typeid(T)), std::move(sys));
    return ref;
  }
  template <class T>
  T* GetSystem() {
    auto it = systemsByType_.find(std::type_index(typeid(T)));
    return it == systemsByType_.end() ? nullptr : static_cast<T*>(it->second);
  }

  // ---- keeping the world near the origin ----
  // Moves the world by `delta` at the end of this frame, after the deferred destroys: requests made in one
  // frame add up and are applied together.
  void RequestWorldShift(Vector3 delta);
  // Moves the world by `delta` now (call it between frames): every root object of the loaded scenes that lives
  // in world space (screen-space interface stays where it is) and, through OnWorldShift, what the systems and
  // components keep in world space, so game logic, tweens, routines and physics in flight carry on unaware.
  void ShiftWorld(Vector3 delta);
  const WorldOrigin& worldOrigin() const { return worldOrigin_; }
  // Shifts applied so far.
  int64_t worldShiftCount() const { return worldShiftCount_; }

  FrameStats Stats() const;
  size_t objectCount() const { return objects_.size(); }

  // Transforms whose own pose or parent changed since the list was last taken, each once; their descendants
  // moved with them but are not listed. Physics reads it to touch only what moved instead of every collider.
  void NoteTransformChanged(Transform* t);
  // Hands the list over (swapped into `out`, so neither side allocates once warm) and starts a new one.
  void TakeChangedTransforms(std::vector<Transform*>& out);

  // ---- used by the object model and the scene manager (not by game code) ----
  GameObject* NewObject(std::string name, SceneData* scene, const ComponentType* transformType);
  SceneData* TargetSceneForNewObjects();
  void AttachComponent(GameObject* go, Component* c);
  void SetObjectActive(GameObject* go, bool value);
  void SetComponentEnabled(Component* c, bool value);
  void PropagateActive(GameObject* go, bool parentActive);
  void DestroyLater(Object* obj, float delay);
  void DestroyNow(Object* obj);
  void KeepAcrossLoads(GameObject* go);
  void MoveToScene(GameObject* root, SceneData* scene);
  void DetachRoot(GameObject* go);
  void AddRoot(GameObject* go, SceneData* scene, int index = -1);
  GameObject* CloneTree(const GameObject* original, Transform* parent, SceneData* scene);
  void WakeTree(GameObject* root);

  // Scenes.
  SceneData* FindScene(int handle);
  SceneData* ActiveScene() { return FindScene(activeScene_); }
  SceneData* TemplateStore();
  SceneData* KeptScene();
  const std::vector<SceneData*>& LoadedScenes() const { return loadedOrder_; }
  void ForEachObject(bool includeInactive, const std::function<void(GameObject*)>& fn);

  struct SceneRequest {
    enum Kind { Load, Unload } kind;
    std::string name;
    std::string path;
    int buildIndex = -1;
    LoadSceneMode mode = LoadSceneMode::Single;
    int sceneHandle = 0;
    AsyncOperationPtr op;
    int64_t requestedFrame = 0;
    uint64_t order = 0;
  };
  AsyncOperationPtr QueueSceneRequest(SceneRequest request);
  void SetActiveScene(SceneData* s);
  SceneData* CreateScene(std::string name, std::string path, int buildIndex);

  std::vector<std::string> buildList;
  std::unordered_map<std::string, SceneBuilder> builders;
  std::vector<std::pair<int, std::function<void(Scene, LoadSceneMode)>>> sceneLoadedHandlers;
  std::vector<std::pair<int, std::function<void(Scene)>>> sceneUnloadedHandlers;
  std::vector<std::pair<int, std::function<void(Scene, Scene)>>> activeSceneChangedHandlers;
  int nextHandlerToken = 1;

  // Runs fn, catching and logging what it throws with the component's type and object name.
  template <class F>
  void Invoke(Component* c, const char* callback, F&& fn) {
    uint32_t slot = c->handleSlot(), gen = c->handleGen();
    try {
      fn();
    } catch (const std::exception& e) {
      LogCallbackError(slot, gen, callback, e.what());
    } catch (...) {
      LogCallbackError(slot, gen, callback, "unknown exception");
    }
  }
  void LogCallbackError(uint32_t slot, uint32_t gen, const char* callback, const char* what);

 private:
  struct UpdateList {
    std::vector<Component*> items;
    int walking = 0;
    bool holes = false;
  };

  void AddSystem(std::type_index type, std::unique_ptr<EngineSystem> sys);
  void RunSystems(FramePhase phase);
  // Calls `call(system)` on each system in order; one made meanwhile joins after the walk.
  template <class F>
  void WalkSystems(const F& call);
  void InsertSorted(EngineSystem* sys);
  void ActivateComponent(Component* c);
  void DeactivateComponent(Component* c);
  void Register(Component* c);
  void Unregister(Component* c);
  void AddToLists(Component* c);
  void WalkList(int list, void (Component::*fn)(), const char* name);
  void Compact(UpdateList& l, int list);
  void RunStarts();
  void RunFixedSteps();
  void ProcessSceneRequests();
  void ProcessLoad(SceneRequest& r);
  void ProcessUnload(SceneRequest& r);
  void UnloadSceneNow(SceneData* s);
  void FinishOp(const AsyncOperationPtr& op, Scene scene, bool failed);
  void ProcessDestroys();
  void DestroyObjectNow(GameObject* go);
  void DestroyComponentNow(Component* c);
  void CollectSubtree(GameObject* go, std::vector<GameObject*>& out);
  void FreeObject(GameObject* go);
  void CollectShiftTargets(GameObject* go);

  EngineOptions options_;
  uint64_t id_ = 0;
  TimeState time_;
  RoutineRunner routines_;
  RandomGenerator random_;
  std::vector<std::unique_ptr<detail::EngineLocalSlot>> locals_;

  // Before the objects, so it outlives every transform that could note itself in it.
  std::vector<Transform*> changedTransforms_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<std::unique_ptr<SceneData>> scenes_;
  std::vector<SceneData*> loadedOrder_;
  int activeScene_ = 0;
  int nextSceneHandle_ = 1;
  SceneData* loadingScene_ = nullptr;
  SceneData* templateStore_ = nullptr;
  SceneData* keptScene_ = nullptr;

  UpdateList lists_[3];
  std::vector<Component*> startQueue_;

  struct PendingDestroy {
    uint32_t slot, gen;
    double at;
  };
  std::vector<PendingDestroy> destroyQueue_;
  std::vector<PendingDestroy> destroyScratch_;

  std::vector<SceneRequest> sceneRequests_;
  uint64_t requestOrder_ = 0;

  std::vector<std::unique_ptr<EngineSystem>> systems_;
  std::unordered_map<std::type_index, EngineSystem*> systemsByType_;
  std::vector<EngineSystem*> systemsSorted_;
  std::vector<EngineSystem*> pendingSystems_;
  int systemsWalking_ = 0;

  Vector3 pendingShift_;
  bool shiftPending_ = false;
  WorldOrigin worldOrigin_;
  int64_t worldShiftCount_ = 0;
  // Reused by ShiftWorld, so a shift allocates nothing once warm.
  std::vector<Ref<Component>> shiftTargets_;

  bool hasFocus_ = true;
  bool quitRequested_ = false;
  bool shuttingDown_ = false;
};

// Makes `engine` current for a block (a test driving two engines, a tool checking a replay), then gives the
// previous one back.
class EngineScope {
 public:
  explicit EngineScope(Engine& engine);
  ~EngineScope();
  EngineScope(const EngineScope&) = delete;
  EngineScope& operator=(const EngineScope&) = delete;

 private:
  Engine* previous_;
};

}  // namespace sky
