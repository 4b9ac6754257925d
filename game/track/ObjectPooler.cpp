#include "game/track/ObjectPooler.h"

#include "game/track/Coin.h"

#include <fmt/format.h>

namespace skyvane {

void ObjectPooler::Awake() {
  if (!Instance) Instance = this;
}

void ObjectPooler::Start() {
  // A caller that fetched earlier in this frame has already made the pool.
  if (!initialized_) InitializePooler();
}

void ObjectPooler::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("poolData", poolData);
}

void ObjectPooler::InitializePooler() {
  initialized_ = true;
  totalPool.clear();
  totalObjectPool.clear();
  sources_.clear();
  for (const PoolData& category : poolData) {
    sky::GameObject* container = sky::GameObject::Create(category.pooltype, transform());
    for (const PoolObjectData& entry : category.poolObject) {
      const sky::GameObject* templateObject = entry._object.Get();
      if (!templateObject) {
        sky::Log::Error(fmt::format("ObjectPooler: an entry of category '{}' has no template; it is skipped",
                                    category.pooltype));
        continue;
      }
      const std::string& name = templateObject->name();
      // Fetches name templates only, so a second template of the same name could never be reached: the
      // configuration is broken from here on, and what follows is not pooled.
      if (totalObjectPool.count(name) > 0) {
        sky::Log::Error(fmt::format(
            "ObjectPooler: the template name '{}' is configured twice; pooling stops at its second entry", name));
        return;
      }
      totalPool.emplace_back(category.pooltype + name, container);
      PoolData& pool = totalObjectPool[name];
      pool.pooltype = category.pooltype;
      KeySource& source = sources_[name];
      source.templateObject = const_cast<sky::GameObject*>(templateObject);
      source.container = container;
      if (entry.initialCount < 1) {
        sky::Log::Warning(fmt::format(
            "ObjectPooler: '{}' has an initialCount of {}; it gets no instances and cannot be fetched", name,
            entry.initialCount));
        continue;
      }
      pool.poolObject.reserve(static_cast<size_t>(entry.initialCount));
      for (int32_t i = 0; i < entry.initialCount; ++i) {
        sky::GameObject* instance = MakeInstance(source);
        if (!instance) break;
        pool.poolObject.push_back({instance, entry.initialCount});
      }
    }
  }
}

sky::GameObject* ObjectPooler::MakeInstance(const KeySource& source) {
  sky::GameObject* templateObject = source.templateObject.Get();
  sky::GameObject* container = source.container.Get();
  if (!templateObject || !container) return nullptr;
  sky::GameObject* instance = sky::Instantiate(templateObject, container->transform());
  if (instance) instance->SetActive(false);
  return instance;
}

sky::GameObject* ObjectPooler::AddObjectToPool(std::string_view objectName, PoolData& pool) {
  auto it = sources_.find(objectName);
  sky::GameObject* instance = it == sources_.end() ? nullptr : MakeInstance(it->second);
  if (!instance) {
    sky::Log::Error(fmt::format("ObjectPooler: cannot add an instance of '{}': its template or container is gone",
                                objectName));
    return nullptr;
  }
  pool.poolObject.push_back({instance, pool.poolObject.front().initialCount});
  return instance;
}

sky::GameObject* ObjectPooler::InstantiateObject(std::string_view objectName, sky::Vector3 _spawnPosition,
                                                 sky::Quaternion _spawnRotation) {
  if (!initialized_) InitializePooler();
  auto it = totalObjectPool.find(objectName);
  if (it == totalObjectPool.end()) {
    sky::Log::Error(fmt::format("ObjectPooler: no pool holds a template named '{}'", objectName));
    return nullptr;
  }
  PoolData& pool = it->second;
  if (pool.poolObject.empty()) {
    sky::Log::Error(fmt::format("ObjectPooler: the pool of '{}' has no instances", objectName));
    return nullptr;
  }

  // Round-robin from the cursor, stepping over instances still in use. Handing out a busy one would yank an
  // obstacle or effect from under its owner; when the whole key is busy it grows by one instead, and the
  // cursor, having gone full circle, stays on the oldest hand-out.
  sky::GameObject* picked = nullptr;
  fullPoolCounter = 0;
  for (;;) {
    int32_t count = pool.poolObject.front().initialCount;
    int32_t slot = pool.currentObjectIndex;
    if (slot < 0 || slot >= count) slot = 0;
    pool.currentObjectIndex = slot + 1 >= count ? 0 : slot + 1;

    PoolObjectData& record = pool.poolObject[static_cast<size_t>(slot)];
    sky::GameObject* instance = record._object.Get();
    if (!instance) {
      // Pooled objects are deactivated, never destroyed; one that was destroyed anyway is remade in its slot.
      sky::Log::Warning(fmt::format("ObjectPooler: a pooled '{}' was destroyed; making a new one", objectName));
      auto source = sources_.find(objectName);
      instance = source == sources_.end() ? nullptr : MakeInstance(source->second);
      record._object = instance;
      if (!instance) {
        sky::Log::Error(fmt::format("ObjectPooler: cannot remake '{}': its template or container is gone",
                                    objectName));
        return nullptr;
      }
    }
    if (!instance->activeSelf()) {
      picked = instance;
      break;
    }
    if (++fullPoolCounter >= count) {
      pool.poolObject.front().initialCount += 1;
      picked = AddObjectToPool(objectName, pool);
      fullPoolCounter = 0;
      if (!picked) {
        pool.poolObject.front().initialCount -= 1;
        return nullptr;
      }
      break;
    }
  }

  picked->transform()->SetPositionAndRotation(_spawnPosition, _spawnRotation);
  picked->SetActive(true);
  // A coin group comes back with the coins the player took last time it was out.
  Coin::RestoreCoinsIn(picked);
  return picked;
}

int ObjectPooler::ReturnInstancesBehind(float z) {
  int returned = 0;
  for (auto& [name, pool] : totalObjectPool) {
    auto source = sources_.find(name);
    const sky::GameObject* container = source == sources_.end() ? nullptr : source->second.container.Get();
    for (PoolObjectData& record : pool.poolObject) {
      sky::GameObject* instance = record._object.Get();
      if (!instance || !instance->activeSelf()) continue;
      // A bullet frees itself of its container while it flies and goes back under it when it returns.
      const sky::Transform* parent = instance->transform()->parent();
      if (parent && (!container || parent != container->transform())) continue;
      if (instance->transform()->position().z < z) {
        instance->SetActive(false);
        ++returned;
      }
    }
  }
  return returned;
}

const PoolData* ObjectPooler::FindPool(std::string_view objectName) const {
  auto it = totalObjectPool.find(objectName);
  return it == totalObjectPool.end() ? nullptr : &it->second;
}

sky::GameObject* ObjectPooler::FindContainer(std::string_view categoryName) const {
  if (!initialized_) return nullptr;
  sky::Transform* found = transform()->Find(categoryName);
  return found ? found->gameObject() : nullptr;
}

}  // namespace skyvane
