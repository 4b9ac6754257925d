#include "game/core/GameServices.h"

#include <fmt/format.h>

#include <set>
#include <unordered_map>

namespace skyvane {

namespace {
std::unordered_map<std::string, GameServices::Adder>& Adders() {
  static std::unordered_map<std::string, GameServices::Adder> a;
  return a;
}
// Each engine says once per name that a service is missing, as a new run of the program would.
sky::EngineLocal<std::set<std::string>> g_reported;
std::set<std::string>& Reported() { return g_reported.Get(); }
}  // namespace

bool GameServices::Register(std::string_view name, Adder add) {
  Adders()[std::string(name)] = add;
  return true;
}

bool GameServices::IsRegistered(std::string_view name) { return Adders().count(std::string(name)) > 0; }

sky::Component* GameServices::Add(std::string_view name, sky::GameObject* host) {
  auto it = Adders().find(std::string(name));
  if (it == Adders().end()) {
    if (Reported().insert(std::string(name)).second)
      sky::Log::Info(fmt::format("No {} is built into this game; the game runs without it", name));
    return nullptr;
  }
  return it->second(host);
}

}  // namespace skyvane
