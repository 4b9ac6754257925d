// Components and behaviours: the pieces of game logic attached to objects, with the engine calls a
// component engine makes. Which per-frame calls a type overrides is found at compile time, so the frame
// only visits behaviours that have something to do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Object.h"

namespace sky {

class GameObject;
class Transform;
class Collider;
struct Collision;
class Component;
class Behaviour;
class Routine;
struct RoutineHandle;

enum CallbackBits : uint32_t {
  kCallFixedUpdate = 1u << 0,
  kCallUpdate = 1u << 1,
  kCallLateUpdate = 1u << 2,
  kCallStart = 1u << 3,
};

// Lets the engine construct component types whose constructors are protected or private:
// such a class declares `friend struct sky::ComponentAccess;`.
struct ComponentAccess {
  template <class T>
  static Component* New() {
    return new T();
  }
};

struct ComponentType {
  std::string name;
  std::type_index type;
  Component* (*create)();  // nullptr for abstract types
  void (*visitFields)(void*, FieldVisitor&);
  uint32_t callbacks;
  // Whether this type converts to the type behind a key, learnt once per pair: a failed dynamic_cast across
  // shared libraries compares type names, which made component lookups the cost of a frame.
  mutable std::vector<std::pair<const void*, bool>> isA = {};
};

namespace detail {
template <class T>
const void* TypeKey() {
  static const char key = 0;
  return &key;
}
}  // namespace detail

template <class T>
const ComponentType& ComponentTypeOf();

class Component : public Object {
 public:
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& GetName() const override;
  const ComponentType& type() const { return *type_; }
  const std::string& TypeName() const { return type_->name; }
  bool CompareTag(std::string_view tag) const;
  const std::string& tag() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // True while the engine considers the component enabled on an active object (after OnEnable, before
  // OnDisable).
  bool isActiveAndEnabled() const { return enableCalled_; }
  bool IsDestroyPending() const { return destroyPending_; }

  // ---- engine calls ----
  // Keep overrides of FixedUpdate, Update, LateUpdate and Start public: the engine finds at compile time
  // which of them a type overrides, so a behaviour without Update costs nothing per frame.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider* other) {}
  virtual void OnTriggerExit(Collider* other) {}
  virtual void OnCollisionEnter(const Collision& collision) {}
  virtual void OnCollisionExit(const Collision& collision) {}
  virtual void OnApplicationFocus(bool hasFocus) {}
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnApplicationQuit() {}
  // The world was moved by `delta` between frames to keep it near the origin (Engine::ShiftWorld): every
  // object already moved with it, so only world positions the component keeps in its own fields need `delta`.
  virtual void OnWorldShift(Vector3 delta) {}

  // Serialised fields; see Fields.h.
  virtual void Fields(FieldVisitor& v) {}

 protected:
  Component() = default;
  // Behaviours and other enable-able components switch this through their own `enabled` setter.
  void SetEnabledInternal(bool value);
  bool enabledSelf() const { return enabled_; }

 private:
  friend class GameObject;
  friend class Engine;
  friend class Behaviour;

  GameObject* gameObject_ = nullptr;
  const ComponentType* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableCalled_ = false;
  bool started_ = false;
  bool destroyPending_ = false;
  bool destroyed_ = false;
  int32_t listIndex_[3] = {-1, -1, -1};
  int32_t startIndex_ = -1;
};

// c as a T, or nullptr; cheap after the first question about c's type.
template <class T>
T* ComponentAs(Component* c) {
  if (!c) return nullptr;
  const ComponentType& type = c->type();
  const void* key = detail::TypeKey<T>();
  for (const auto& [k, yes] : type.isA) {
    if (k != key) continue;
    if (!yes) return nullptr;
    if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>(c);
    else return dynamic_cast<T*>(c);
  }
  T* t = dynamic_cast<T*>(c);
  type.isA.emplace_back(key, t != nullptr);
  return t;
}

class Behaviour : public Component {
 public:
  ~Behaviour() override;
  bool enabled() const { return enabledSelf(); }
  void set_enabled(bool value) { SetEnabledInternal(value); }

  // Runs the routine until its first wait, then each frame as its waits allow. It ends when it returns,
  // when stopped, or when this behaviour is disabled or destroyed.
  RoutineHandle StartCoroutine(Routine routine);
  RoutineHandle StartCoroutine(std::string_view name, Routine routine);
  void StopCoroutine(RoutineHandle handle);
  void StopCoroutine(std::string_view name);
  void StopAllCoroutines();
  bool IsCoroutineRunning(std::string_view name) const;

 protected:
  Behaviour() = default;
};

// ---- compile-time type information ---------------------------------------------------------------

std::string ShortTypeName(const std::type_info& info);

namespace detail {
template <class T>
constexpr uint32_t CallbackMask() {
  uint32_t m = 0;
  if (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= kCallFixedUpdate;
  if (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kCallUpdate;
  if (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kCallLateUpdate;
  if (!std::is_same_v<decltype(&T::Start), void (Component::*)()>) m |= kCallStart;
  return m;
}
template <class T>
void VisitComponentFields(void* c, FieldVisitor& v) {
  static_cast<T*>(c)->Fields(v);
}
}  // namespace detail

template <class T>
const ComponentType& ComponentTypeOf() {
  static_assert(std::is_base_of_v<Component, T>, "components derive from sky::Component");
  static const ComponentType type{ShortTypeName(typeid(T)), std::type_index(typeid(T)),
                                  std::is_abstract_v<T> ? nullptr : &ComponentAccess::New<T>,
                                  &detail::VisitComponentFields<T>, detail::CallbackMask<T>()};
  return type;
}

// Name -> type, for scene and prefab files. Filled by the modules' registration functions (Registration.h).
class ComponentRegistry {
 public:
  static bool Register(const ComponentType& type);
  template <class T>
  static bool Register() {
    return Register(ComponentTypeOf<T>());
  }
  static const ComponentType* Find(std::string_view name);
  static const ComponentType* Find(std::type_index type);
};

}  // namespace sky
