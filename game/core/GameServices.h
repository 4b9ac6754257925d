// The long-lived services the game controller creates on its first frame when none exists yet. Each
// service module registers how to add itself to a host object, so the hub does not depend on them; in the
// module's registration function (platform/core/Registration.h):
//   GameServices::Register<APIController>("APIController");
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Core.h"

namespace skyvane {

class GameServices {
 public:
  using Adder = sky::Component* (*)(sky::GameObject* host);
  static bool Register(std::string_view name, Adder add);
  template <class T>
  static bool Register(std::string_view name);
  static bool IsRegistered(std::string_view name);
  // Adds the named service to `host`. When no module provides it, logs that once per name and returns null.
  static sky::Component* Add(std::string_view name, sky::GameObject* host);
};

namespace detail {
template <class T>
sky::Component* AddService(sky::GameObject* host) {
  return host->AddComponent<T>();
}
}  // namespace detail

template <class T>
bool GameServices::Register(std::string_view name) {
  return Register(name, &detail::AddService<T>);
}

}  // namespace skyvane
