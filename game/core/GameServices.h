// The long-lived services the game controller creates on its first frame when none exists yet. Each
// service module registers how to add itself to a host object, so the hub does not depend on them:
//   SKY_REGISTER_GAME_SERVICE("APIController", APIController);
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Core.h"

namespace skyvane {

class GameServices {
 public:
  using Adder = sky::Component* (*)(sky::GameObject* host);
  static bool Register(std::string_view name, Adder add);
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

}  // namespace skyvane

#define SKY_REGISTER_GAME_SERVICE(name, T)                                   \
  static const bool SKY_CONCAT(sky_registered_service_, __LINE__) = \
      ::skyvane::GameServices::Register(name, &::skyvane::detail::AddService<T>)
