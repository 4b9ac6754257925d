// Sends one event to the handlers of an object, or to the first object up the hierarchy that handles it.
// A handler counts when its component is enabled on an active object. Exceptions a handler throws are caught
// and logged with the object's name, like any engine callback.
#pragma once

#include <array>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/EventInterfaces.h"

namespace sky {

namespace ExecuteEvents {

inline bool IsHandlerActive(const Component* c) {
  if (auto* b = dynamic_cast<const Behaviour*>(c)) return b->isActiveAndEnabled();
  return c->gameObject()->activeInHierarchy();
}

template <class H>
bool CanHandle(const GameObject* go) {
  if (!go || !IsAlive(go)) return false;
  for (size_t i = 0; i < go->componentCount(); ++i) {
    Component* c = go->componentAt(i);
    if (dynamic_cast<H*>(c) && IsHandlerActive(c)) return true;
  }
  return false;
}

// Calls fn on every active H of target; true when there was one.
template <class H, class Arg, class D>
bool Execute(GameObject* target, D& data, void (H::*fn)(Arg&)) {
  if (!target || !IsAlive(target)) return false;
  // Handlers may add, remove or destroy components while we call them, so take the list first.
  constexpr size_t kMax = 32;
  std::array<Ref<Component>, kMax> found;
  size_t n = 0;
  for (size_t i = 0; i < target->componentCount() && n < kMax; ++i) {
    Component* c = target->componentAt(i);
    if (dynamic_cast<H*>(c) && IsHandlerActive(c)) found[n++] = Ref<Component>(c);
  }
  for (size_t i = 0; i < n; ++i) {
    Component* c = found[i].Get();
    if (!c || !IsHandlerActive(c)) continue;
    H* h = dynamic_cast<H*>(c);
    Engine::Current().Invoke(c, "UI event", [&] { (h->*fn)(data); });
  }
  return n > 0;
}

// The first object from `root` up that can handle H, or null.
template <class H>
GameObject* GetEventHandler(GameObject* root) {
  for (Transform* t = root && IsAlive(root) ? root->transform() : nullptr; t; t = t->parent()) {
    if (CanHandle<H>(t->gameObject())) return t->gameObject();
  }
  return nullptr;
}

// Sends the event to the first object from `root` up that handles it; returns that object or null.
template <class H, class Arg, class D>
GameObject* ExecuteHierarchy(GameObject* root, D& data, void (H::*fn)(Arg&)) {
  GameObject* target = GetEventHandler<H>(root);
  if (target && Execute<H>(target, data, fn)) return target;
  return nullptr;
}

}  // namespace ExecuteEvents

}  // namespace sky
