/*
 * Implements the parts of components that need their object or the engine: name, tag and transform
 * come from the owning object, while enabling and coroutine calls go to the current engine. It
 * also turns C++ type information into short readable names and keeps the registry through which
 * component types are found by name or by C++ type.
 */
#include "platform/core/Component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

#include <fmt/format.h>

namespace sky {

Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::GetName() const {
  static const std::string kDetached = "(detached)";
  return gameObject_ ? gameObject_->name() : kDetached;
}

bool Component::CompareTag(std::string_view tag) const { return gameObject_ && gameObject_->CompareTag(tag); }

const std::string& Component::tag() const { return gameObject_->tag(); }

// With an engine and an object, the engine sets enabled_ itself, so that the matching OnEnable or
// OnDisable can follow. Otherwise only the flag is recorded, without calls.
void Component::SetEnabledInternal(bool value) {
  if (enabled_ == value) return;
  if (Engine::HasCurrent() && gameObject_) {
    Engine::Current().SetComponentEnabled(this, value);
  } else {
    enabled_ = value;
  }
}

Behaviour::~Behaviour() = default;

RoutineHandle Behaviour::StartCoroutine(Routine routine) { return StartCoroutine(std::string_view(), std::move(routine)); }

RoutineHandle Behaviour::StartCoroutine(std::string_view name, Routine routine) {
  // An inactive object gets a warning and an empty handle; the behaviour's own enabled flag is not
  // looked at here.
  if (!gameObject() || !gameObject()->activeInHierarchy()) {
    Log::Warning(fmt::format("Coroutine couldn't be started because the game object '{}' is inactive",
                             GetName()));
    return {};
  }
  return Engine::Current().routines().Start(this, name, std::move(routine));
}

void Behaviour::StopCoroutine(RoutineHandle handle) {
  if (Engine::HasCurrent()) Engine::Current().routines().Stop(handle);
}

void Behaviour::StopCoroutine(std::string_view name) {
  if (Engine::HasCurrent()) Engine::Current().routines().StopByName(this, name);
}

void Behaviour::StopAllCoroutines() {
  if (Engine::HasCurrent()) Engine::Current().routines().StopAll(this);
}

bool Behaviour::IsCoroutineRunning(std::string_view name) const {
  return Engine::HasCurrent() && Engine::Current().routines().IsRunningByName(this, name);
}

std::string ShortTypeName(const std::type_info& info) {
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer, so std::free has to release it.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(info.name(), nullptr, nullptr, &status),
                                                   std::free);
  std::string full = status == 0 && demangled ? demangled.get() : info.name();
  // Drop namespaces but keep template arguments whole: "sky::Foo<bar::Baz>" -> "Foo<bar::Baz>".
  size_t cut = 0;
  // Only a '::' at depth 0 moves the cut. In the example it ends at 5, just after "sky::", because
  // the second '::' is met at depth 1.
  int depth = 0;
  for (size_t i = 0; i < full.size(); ++i) {
    char ch = full[i];
    if (ch == '<') ++depth;
    else if (ch == '>') --depth;
    else if (depth == 0 && ch == ':' && i + 1 < full.size() && full[i + 1] == ':') cut = i + 2;
  }
  return full.substr(cut);
}

namespace {
struct Registry {
  std::unordered_map<std::string, const ComponentType*> byName;
  std::unordered_map<std::type_index, const ComponentType*> byType;
};
// Built on first use, so registration works even during static initialisation.
Registry& Reg() {
  static Registry r;
  return r;
}
}  // namespace

bool ComponentRegistry::Register(const ComponentType& type) {
  auto& r = Reg();
  auto it = r.byName.find(type.name);
  // Registering the same type again is accepted: byName takes the new pointer and byType keeps the
  // first. A different type under a taken name is refused.
  if (it != r.byName.end() && it->second->type != type.type) {
    Log::Error(fmt::format("Two component types are registered under the name '{}'", type.name));
    return false;
  }
  r.byName[type.name] = &type;
  r.byType.emplace(type.type, &type);
  return true;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
  auto& r = Reg();
  auto it = r.byName.find(std::string(name));
  return it == r.byName.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) {
  auto& r = Reg();
  auto it = r.byType.find(type);
  return it == r.byType.end() ? nullptr : it->second;
}

}  // namespace sky
