// Scene objects: a name, a tag, a layer, an active flag, a transform and a list of components. Objects are
// owned by the engine; code holds them through Ref<GameObject> or for the length of a call.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

namespace sky {

class SceneData;

class GameObject final : public Object {
 public:
  ~GameObject() override;

  // A new active object at the origin, a root of the active scene (or of the scene being loaded).
  static GameObject* Create(std::string name = "GameObject");
  // A new object under a parent (local pose at identity); parent may be null.
  static GameObject* Create(std::string name, Transform* parent);
  // A new object whose transform is of another registered transform type (for example "RectTransform").
  static GameObject* CreateWithTransform(std::string name, const ComponentType& transformType,
                                         Transform* parent = nullptr);

  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  const std::string& GetName() const override { return name_; }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void set_layer(int l);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool value);

  Transform* transform() const { return transform_; }
  Scene scene() const;
  SceneData* sceneData() const { return scene_; }
  // True for objects that live in a prefab (a template): they never run.
  bool IsTemplate() const;

  template <class T>
  T* AddComponent() {
    return static_cast<T*>(AddComponent(ComponentTypeOf<T>()));
  }
  Component* AddComponent(const ComponentType& type);
  // By registered type name; nullptr (and a log line) when the name is unknown.
  Component* AddComponent(std::string_view typeName);

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = ComponentAs<T>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
  }
  template <class T>
  bool TryGetComponent(T*& out) const {
    out = GetComponent<T>();
    return out != nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
      if (auto* t = ComponentAs<T>(c.get()); t && !c->destroyed_) out.push_back(t);
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    GetComponents(out);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    GetComponentsInChildren(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;

  size_t componentCount() const { return components_.size(); }
  Component* componentAt(size_t i) const { return components_[i].get(); }

  // Finds an active object by name, or by a "Parent/Child" path, across loaded scenes.
  static GameObject* Find(std::string_view nameOrPath);
  static GameObject* FindWithTag(std::string_view tag);
  static GameObject* FindGameObjectWithTag(std::string_view tag) { return FindWithTag(tag); }
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

  // Delivers a trigger or collision call to every behaviour on this object (enabled or not, as engines of
  // this kind do, so a disabled behaviour can switch itself on in response).
  void SendTriggerEnter(Collider* other);
  void SendTriggerExit(Collider* other);
  void SendCollisionEnter(const Collision& c);
  void SendCollisionExit(const Collision& c);

  bool IsDestroyPending() const { return destroyPending_; }

 private:
  friend class Engine;
  friend class Transform;
  friend class Component;
  GameObject(std::string name, SceneData* scene);

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyPending_ = false;
  bool destroying_ = false;
  // While an object tree is being built (scene load, Instantiate) it runs no engine calls.
  bool constructing_ = false;
  SceneData* scene_ = nullptr;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  size_t ownerIndex_ = 0;
};

// ---- free functions of the object model ----------------------------------------------------------

// Destroys at the end of the frame (after `delay` seconds of game time when given); children go too.
void Destroy(Object* obj, float delay = 0.0f);
inline void Destroy(const Ref<GameObject>& obj) { Destroy(obj.Get()); }
// Destroys now. Use sparingly: callers in the middle of a frame may still hold the pointer.
void DestroyImmediate(Object* obj);
// Keeps the object (its root, for a child) across scene loads.
void DontDestroyOnLoad(Object* obj);

// Deep-copies an object tree with its components; references inside the copy point into the copy.
// Makes `copy`, made earlier by Instantiate from `original` and switched off since, a new copy of `original` in
// place, at `position` and `rotation` under its present parent: every field, pose, tag, layer and switch as the
// original has them, and Awake, OnEnable and Start run again as they do for a new copy. For pools of things
// copied over and over (a power-up's effect), since it allocates nothing. Returns `copy`, or null when the
// copy no longer has the original's shape (it was left as it was) or did not survive waking.
GameObject* Reinstantiate(GameObject* copy, const GameObject* original, Vector3 position, Quaternion rotation);
GameObject* Instantiate(const GameObject* original);
GameObject* Instantiate(const GameObject* original, Transform* parent, bool instantiateInWorldSpace = false);
GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
template <class T>
T* Instantiate(const T* originalComponent, Vector3 position, Quaternion rotation, Transform* parent = nullptr) {
  GameObject* go = Instantiate(originalComponent->gameObject(), position, rotation, parent);
  return go ? go->template GetComponent<T>() : nullptr;
}

// Every object of the loaded scenes (and the kept-across-loads scene), roots first, depth first.
void ForEachSceneObject(bool includeInactive, const std::function<void(GameObject*)>& fn);

template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  T* found = nullptr;
  ForEachSceneObject(includeInactive, [&](GameObject* go) {
    if (found) return;
    for (size_t i = 0; i < go->componentCount(); ++i) {
      if (auto* t = ComponentAs<T>(go->componentAt(i)); t && !go->componentAt(i)->IsDestroyPending()) {
        found = t;
        return;
      }
    }
  });
  return found;
}

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  std::vector<T*> out;
  ForEachSceneObject(includeInactive, [&](GameObject* go) {
    for (size_t i = 0; i < go->componentCount(); ++i) {
      if (auto* t = ComponentAs<T>(go->componentAt(i)); t && !go->componentAt(i)->IsDestroyPending()) {
        out.push_back(t);
      }
    }
  });
  return out;
}

// ---- template bodies that need GameObject ----------------------------------------------------------

namespace detail {
template <class T>
T* FindInChildren(const Transform* t, bool includeInactive) {
  GameObject* go = t->gameObject();
  if (!includeInactive && !go->activeInHierarchy()) return nullptr;
  if (T* c = go->GetComponent<T>()) return c;
  for (Transform* child : t->children())
    if (T* c = FindInChildren<T>(child, includeInactive)) return c;
  return nullptr;
}
template <class T>
void CollectInChildren(const Transform* t, std::vector<T*>& out, bool includeInactive) {
  GameObject* go = t->gameObject();
  if (!includeInactive && !go->activeInHierarchy()) return;
  go->GetComponents(out);
  for (Transform* child : t->children()) CollectInChildren<T>(child, out, includeInactive);
}
}  // namespace detail

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  // The object itself counts even when inactive if it is where the search starts and includeInactive is set.
  return detail::FindInChildren<T>(transform_, includeInactive);
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  detail::CollectInChildren<T>(transform_, out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
  for (const Transform* t = transform_; t; t = t->parent()) {
    if (!includeInactive && !t->gameObject()->activeInHierarchy()) continue;
    if (T* c = t->gameObject()->GetComponent<T>()) return c;
  }
  return nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject_->GetComponentInParent<T>();
}

template <class T>
T* ResolveRefTarget(GameObject* go, const std::string& componentType) {
  if (!go) return nullptr;
  if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Object>) {
    return go;
  } else if constexpr (std::is_base_of_v<Component, T>) {
    if (!componentType.empty()) return dynamic_cast<T*>(FindComponentByTypeName(go, componentType));
    return go->GetComponent<T>();
  } else {
    return nullptr;
  }
}

}  // namespace sky
