// One global instance of a component class, reached through T::Instance(). The first use finds the
// instance in the loaded scenes, or creates an object named after the class to hold one (kept across scene
// loads). T must give the engine access to a protected or private default constructor:
//   class ServerController : public SingletonComponent<ServerController> {
//     friend struct sky::ComponentAccess;
//    protected:
//     ServerController() = default;
//   };
#pragma once

#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "platform/core/Core.h"

namespace skyvane {

// Raised by Instance() for a class that can be built from anywhere: a programming error in that class.
class SingletonError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

template <class T>
class SingletonComponent : public sky::Behaviour {
 public:
  static T* Instance() {
    if (T* live = instance_.Get()) return live;
    std::lock_guard<std::mutex> lock(LockObject());
    if (T* live = instance_.Get()) return live;
    if constexpr (std::is_default_constructible_v<T>) {
      throw SingletonError("A private or protected constructor is missing for '" + sky::ShortTypeName(typeid(T)) +
                           "'.");
    } else {
      if (T* found = sky::FindObjectOfType<T>()) {
        instance_ = found;
      } else {
        sky::GameObject* go = sky::GameObject::Create(sky::ShortTypeName(typeid(T)));
        instance_ = go->AddComponent<T>();
        sky::DontDestroyOnLoad(go);
      }
      return instance_.Get();
    }
  }

  // The live instance if one has been resolved or registered, without searching or creating.
  static T* Current() { return instance_.Get(); }

 protected:
  SingletonComponent() = default;
  // Lets a class register itself when it wakes (the game controller does, so a duplicate can tell).
  static void SetInstance(T* self) { instance_ = self; }

 private:
  // Created when the class for T is first used.
  static std::mutex& LockObject() {
    static std::mutex m;
    return m;
  }
  static inline sky::EngineRef<T> instance_;
};

}  // namespace skyvane
