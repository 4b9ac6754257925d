// The one pool of track objects (obstacles, coin groups, pickups, bullets, effects, debris). On its first frame
// it makes every configured instance, inactive, under one container object per category; afterwards it hands
// them out by template name in round-robin order. An instance is in use while it is active and goes back to
// the pool by being deactivated; nothing is ever destroyed or released explicitly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/track/PoolData.h"
#include "platform/core/Core.h"

namespace skyvane {

class ObjectPooler : public sky::Behaviour {
 public:
  // The shared pooler: the first one created registers here.
  static inline sky::EngineRef<ObjectPooler> Instance;

  // Configuration, set in the scene file.
  std::vector<PoolData> poolData;

  // Hands out an instance of the template named `objectName`, placed and turned as asked, active, still a
  // child of its category container. A busy instance is never handed out: when every instance of the key is
  // in use, the key grows by one. Returns nullptr (with a log line) when no template has that name.
  sky::GameObject* InstantiateObject(std::string_view objectName, sky::Vector3 _spawnPosition,
                                     sky::Quaternion _spawnRotation);

  // Takes back every handed-out instance lying behind world z `z` (the player has left it behind); returns
  // how many. Instances moved out of their container (an impact riding on the player) are left alone.
  int ReturnInstancesBehind(float z);

  // The run-time pool of a template name (nullptr when it is not a key); for tools and tests.
  const PoolData* FindPool(std::string_view objectName) const;
  // The container that holds a category's instances (nullptr before pre-warm or for an unknown category).
  sky::GameObject* FindContainer(std::string_view categoryName) const;
  bool isInitialized() const { return initialized_; }

  void Awake() override;
  void Start() override;
  void Fields(sky::FieldVisitor& v) override;

 protected:
  friend struct sky::ComponentAccess;
  ObjectPooler() = default;

 private:
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // Where a key's instances come from, so growth makes the same thing in the same place.
  struct KeySource {
    sky::Ref<sky::GameObject> templateObject;
    sky::Ref<sky::GameObject> container;
  };

  // The pre-warm: containers and every configured instance.
  void InitializePooler();
  // Adds one inactive instance to the key's pool; returns it (nullptr when the key has nowhere to grow from).
  sky::GameObject* AddObjectToPool(std::string_view objectName, PoolData& pool);
  sky::GameObject* MakeInstance(const KeySource& source);

  // Key (category name + template name) -> the category's container, in insertion order.
  std::vector<std::pair<std::string, sky::Ref<sky::GameObject>>> totalPool;
  // Key (template name) -> that template's run-time pool.
  std::unordered_map<std::string, PoolData, NameHash, std::equal_to<>> totalObjectPool;
  std::unordered_map<std::string, KeySource, NameHash, std::equal_to<>> sources_;
  // Busy instances met by the fetch in progress; when it reaches the key's count, the key grows.
  int32_t fullPoolCounter = 0;
  bool initialized_ = false;
};

}  // namespace skyvane
