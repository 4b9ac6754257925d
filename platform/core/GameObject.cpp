/*
 * Implements scene objects and the free functions around them as a thin layer over the current
 * Engine, which creates, walks, clones, wakes and destroys objects. Creation picks a scene first,
 * then either parents the new object or switches it on as a root. Searches walk the engine's
 * objects with a callback and keep what matches. Copying runs in a fixed order: build or refill
 * the tree, set its pose, then wake it. Waking and attaching run component code that may destroy
 * the result, so callers must expect null.
 */
#include "platform/core/GameObject.h"

#include <fmt/format.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace sky {

GameObject::GameObject(std::string name, SceneData* scene) : name_(std::move(name)), scene_(scene) {}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name) { return Create(std::move(name), nullptr); }

GameObject* GameObject::Create(std::string name, Transform* parent) {
  return CreateWithTransform(std::move(name), ComponentTypeOf<Transform>(), parent);
}

GameObject* GameObject::CreateWithTransform(std::string name, const ComponentType& transformType, Transform* parent) {
  Engine& e = Engine::Current();
  // A child takes its parent's scene, so a tree built this way stays within one scene.
  SceneData* scene = parent ? parent->gameObject()->sceneData() : e.TargetSceneForNewObjects();
  GameObject* go = e.NewObject(std::move(name), scene, &transformType);
  if (parent) {
    go->transform()->SetParent(parent, false);
  } else {
    // activeInHierarchy_ starts false, and a root has no parent to take its state from.
    e.PropagateActive(go, true);
  }
  return go;
}

// An object without scene data gets a Scene with handle 0.
Scene GameObject::scene() const { return Scene(scene_ ? scene_->handle : 0); }

bool GameObject::IsTemplate() const { return scene_ && scene_->isTemplateStore; }

void GameObject::SetActive(bool value) { Engine::Current().SetObjectActive(this, value); }

void GameObject::set_layer(int l) {
  if (l == layer_) return;
  layer_ = l;
  // Listed as changed, so physics moves its colliders to the new layer at the next sync.
  if (transform_ != nullptr) transform_->NoteChanged();
}

Component* GameObject::AddComponent(const ComponentType& type) {
  if (!type.create) {
    Log::Error(fmt::format("Cannot add component '{}' to '{}': the type is abstract", type.name, name_));
    return nullptr;
  }
  // The very first Transform passes, because transform_ is still null at that point.
  if (transform_ && type.type == std::type_index(typeid(Transform))) {
    Log::Error(fmt::format("Cannot add a second Transform to '{}'", name_));
    return nullptr;
  }
  Component* c = type.create();
  // Must precede AttachComponent, which can run Awake: code called from there may already need the
  // type.
  c->type_ = &type;
  // Read while c surely exists. After attaching, c may dangle, so only these two numbers can tell
  // whether it survived.
  uint32_t slot = c->handleSlot(), gen = c->handleGen();
  Engine::Current().AttachComponent(this, c);
  // Awake may have destroyed the component (or its whole object): then there is nothing to hand back.
  return ObjectRegistry::Alive(slot, gen) ? c : nullptr;
}

Component* GameObject::AddComponent(std::string_view typeName) {
  const ComponentType* type = ComponentRegistry::Find(typeName);
  if (!type) {
    Log::Error(fmt::format("Cannot add component '{}' to '{}': no such component type", typeName, name_));
    return nullptr;
  }
  return AddComponent(*type);
}

namespace {
// Matches the first path segment against root and leaves the rest to Transform::Find. For "A/B/C",
// root must be named "A" and "B/C" is looked up below it; without a slash, the root itself is the
// result.
GameObject* FindByPathIn(GameObject* root, std::string_view path) {
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  if (root->name() != head) return nullptr;
  if (slash == std::string_view::npos) return root;
  Transform* t = root->transform()->Find(path.substr(slash + 1));
  return t ? t->gameObject() : nullptr;
}
}  // namespace

GameObject* GameObject::Find(std::string_view nameOrPath) {
  GameObject* found = nullptr;
  bool isPath = nameOrPath.find('/') != std::string_view::npos;
  if (isPath) {
    // front() is valid here, since a string containing a slash can't be empty.
    bool absolute = nameOrPath.front() == '/';
    if (absolute) nameOrPath.remove_prefix(1);
    Engine::Current().ForEachObject(false, [&](GameObject* go) {
      // The walk can't be stopped from the callback, so after the first hit the remaining visits
      // do nothing.
      if (found) return;
      // "/A/B" matches only when A has no parent, while "A/B" may start at an object of any depth.
      if (absolute && go->transform()->parent()) return;
      GameObject* g = FindByPathIn(go, nameOrPath);
      // The walk skips inactive starting objects, but the path may end at an inactive descendant.
      // Such a match is dropped and the search goes on.
      if (g && g->activeInHierarchy()) found = g;
    });
    return found;
  }
  Engine::Current().ForEachObject(false, [&](GameObject* go) {
    if (!found && go->name() == nameOrPath) found = go;
  });
  return found;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  GameObject* found = nullptr;
  Engine::Current().ForEachObject(false, [&](GameObject* go) {
    if (!found && go->CompareTag(tag)) found = go;
  });
  return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  Engine::Current().ForEachObject(false, [&](GameObject* go) {
    if (go->CompareTag(tag)) out.push_back(go);
  });
  return out;
}

namespace {
template <class F>
void SendToAll(GameObject* go, const char* name, F&& call) {
  Engine& e = Engine::Current();
  Ref<GameObject> self(go);
  for (size_t i = 0; i < go->componentCount(); ++i) {
    if (!self) return;
    Component* c = go->componentAt(i);
    // Only Behaviours get the call; a component already awaiting destruction is passed over.
    if (!c || c->IsDestroyPending() || !dynamic_cast<Behaviour*>(c)) continue;
    e.Invoke(c, name, [&] { call(c); });
  }
}
}  // namespace

void GameObject::SendTriggerEnter(Collider* other) {
  SendToAll(this, "OnTriggerEnter", [&](Component* c) { c->OnTriggerEnter(other); });
}
void GameObject::SendTriggerExit(Collider* other) {
  SendToAll(this, "OnTriggerExit", [&](Component* c) { c->OnTriggerExit(other); });
}
void GameObject::SendCollisionEnter(const Collision& col) {
  SendToAll(this, "OnCollisionEnter", [&](Component* c) { c->OnCollisionEnter(col); });
}
void GameObject::SendCollisionExit(const Collision& col) {
  SendToAll(this, "OnCollisionExit", [&](Component* c) { c->OnCollisionExit(col); });
}

void Destroy(Object* obj, float delay) {
  // Does nothing for null or when no engine is current.
  if (obj && Engine::HasCurrent()) Engine::Current().DestroyLater(obj, delay);
}

void DestroyImmediate(Object* obj) {
  if (obj && Engine::HasCurrent()) Engine::Current().DestroyNow(obj);
}

void DontDestroyOnLoad(Object* obj) {
  if (!obj) return;
  GameObject* go = dynamic_cast<GameObject*>(obj);
  if (!go)
    if (auto* c = dynamic_cast<Component*>(obj)) go = c->gameObject();
  if (!go) return;
  // Keeping a child keeps its whole tree, siblings and ancestors included, because the root is
  // what gets registered.
  Engine::Current().KeepAcrossLoads(go->transform()->root()->gameObject());
}

namespace {
// Waking can destroy the copy at once (a duplicate service removes its own object): then there is nothing to
// hand back.
GameObject* WakeAndReturn(Engine& e, GameObject* go) {
  uint32_t slot = go->handleSlot(), gen = go->handleGen();
  e.WakeTree(go);
  return ObjectRegistry::Alive(slot, gen) ? go : nullptr;
}
}  // namespace

GameObject* Reinstantiate(GameObject* copy, const GameObject* original, Vector3 position, Quaternion rotation) {
  if (!original || !IsAlive(copy) || copy == original) return nullptr;
  Engine& e = Engine::Current();
  if (!e.RefillTree(copy, original)) return nullptr;
  // Comes after the refill, which restores the original's own pose, and before waking, so Awake
  // already sees the requested one.
  copy->transform()->SetPositionAndRotation(position, rotation);
  return WakeAndReturn(e, copy);
}

GameObject* Instantiate(const GameObject* original) {
  if (!original) return nullptr;
  Engine& e = Engine::Current();
  GameObject* go = e.CloneTree(original, nullptr, e.TargetSceneForNewObjects());
  // Sets the world pose explicitly, as the copy has no parent. An original at local x = 1 under an
  // unrotated, unscaled parent at x = 5 gives a copy at x = 6.
  go->transform()->SetPositionAndRotation(original->transform()->position(), original->transform()->rotation());
  return WakeAndReturn(e, go);
}

GameObject* Instantiate(const GameObject* original, Transform* parent, bool instantiateInWorldSpace) {
  if (!original) return nullptr;
  Engine& e = Engine::Current();
  GameObject* go = e.CloneTree(original, parent, parent ? parent->gameObject()->sceneData() : e.TargetSceneForNewObjects());
  // Without this flag, the pose from cloning stays as it is, relative to the new parent.
  if (instantiateInWorldSpace) {
    go->transform()->SetPositionAndRotation(original->transform()->position(), original->transform()->rotation());
  }
  return WakeAndReturn(e, go);
}

GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation, Transform* parent) {
  if (!original) return nullptr;
  Engine& e = Engine::Current();
  GameObject* go = e.CloneTree(original, parent, parent ? parent->gameObject()->sceneData() : e.TargetSceneForNewObjects());
  // The pose is in world space even when a parent is given.
  go->transform()->SetPositionAndRotation(position, rotation);
  return WakeAndReturn(e, go);
}

// Gives the search templates in the header access to the engine's walk.
void ForEachSceneObject(bool includeInactive, const std::function<void(GameObject*)>& fn) {
  Engine::Current().ForEachObject(includeInactive, fn);
}

}  // namespace sky
