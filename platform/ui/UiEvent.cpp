/*
 * Turns calls written in a scene file into calls on live objects. Registration fills one shared
 * map from type and method name to a function pointer, so it has to run before an event fires, or
 * the lookup fails and the call is logged and dropped. When an event fires, its list is walked in
 * order, and each call finds its target, its function and, where needed, the component. The
 * function then picks its argument through the ArgumentAs overload for its parameter type, and the
 * codec at the end defines which JSON values can be such an argument.
 */
#include "platform/ui/UiEvent.h"

#include <unordered_map>

#include <fmt/format.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace sky {

namespace {

std::unordered_map<std::string, UiMethods::Invoker>& Registry() {
  // Built on first use, so registration works even when it runs during static initialisation of
  // another source file.
  static std::unordered_map<std::string, UiMethods::Invoker> map;
  return map;
}

std::string Key(const std::string& typeName, const std::string& method) {
  // "skyvane::GameplayController" and "GameplayController" name the same component type.
  size_t colon = typeName.rfind("::");
  // With method OnClick, "skyvane::GameplayController" has its last "::" at 7, so the part from 9
  // gives "GameplayController.OnClick". Register and Find both build keys here and must keep doing
  // so. Types of the same name in two namespaces share a key.
  return (colon == std::string::npos ? typeName : typeName.substr(colon + 2)) + "." + method;
}

const char* KindName(PersistentArgument::Kind k) {
  switch (k) {
    case PersistentArgument::Kind::Bool: return "bool";
    case PersistentArgument::Kind::Int: return "whole number";
    case PersistentArgument::Kind::Float: return "number";
    case PersistentArgument::Kind::String: return "string";
    default: return "nothing";
  }
}

// Has the Invoker signature by hand, because GameObject is not reached through RegisterMethod. A
// target of another type is ignored without a log line; an unusable argument is logged by
// ArgumentAs and leaves the object's state alone.
void SetActiveCall(Object* target, const PersistentArgument& fixed, const DynamicArgument& dynamic, const char* where) {
  auto* go = dynamic_cast<GameObject*>(target);
  bool value = false;
  if (go && detail::ArgumentAs(fixed, dynamic, value, where)) go->SetActive(value);
}

void BadArgument(const char* where, const char* wanted, PersistentArgument::Kind got) {
  Log::Error(fmt::format("UI call {}: it takes a {}, the scene gives a {}", where, wanted, KindName(got)));
}

}  // namespace

void UiMethods::RegisterBuiltins() { Register("GameObject", "SetActive", &SetActiveCall); }

void UiMethods::Register(const std::string& typeName, const std::string& method, Invoker invoker) {
  // Registering the same key again replaces the earlier function.
  Registry()[Key(typeName, method)] = invoker;
}

UiMethods::Invoker UiMethods::Find(const std::string& typeName, const std::string& method) {
  auto it = Registry().find(Key(typeName, method));
  // Null means not registered; PersistentCall::Invoke tests for it before calling.
  return it == Registry().end() ? nullptr : it->second;
}

namespace detail {

bool ArgumentAs(const PersistentArgument& fixed, const DynamicArgument& dynamic, bool& out, const char* where) {
  // The comma stores the value and then returns true, so a fixed false still counts as a found
  // argument.
  if (fixed.kind == PersistentArgument::Kind::Bool) return out = fixed.b, true;
  if (fixed.kind == PersistentArgument::Kind::None && dynamic.kind == PersistentArgument::Kind::Bool)
    return out = dynamic.b, true;
  // A fixed argument of the wrong kind is an error even if the event's value would fit: a string
  // given to a bool method during a bool event is reported as a string.
  BadArgument(where, "bool", fixed.kind != PersistentArgument::Kind::None ? fixed.kind : dynamic.kind);
  return false;
}

bool ArgumentAs(const PersistentArgument& fixed, const DynamicArgument& dynamic, int& out, const char* where) {
  if (fixed.kind == PersistentArgument::Kind::Int) return out = fixed.i, true;
  if (fixed.kind == PersistentArgument::Kind::None && dynamic.kind == PersistentArgument::Kind::Int)
    return out = dynamic.i, true;
  BadArgument(where, "whole number", fixed.kind != PersistentArgument::Kind::None ? fixed.kind : dynamic.kind);
  return false;
}

bool ArgumentAs(const PersistentArgument& fixed, const DynamicArgument& dynamic, float& out, const char* where) {
  if (fixed.kind == PersistentArgument::Kind::Float) return out = fixed.f, true;
  // A scene author writes 2 as readily as 2.0, and Read stores 2 as Int, so a float method takes
  // it as 2.0f. The int overload does not take a Float in return.
  if (fixed.kind == PersistentArgument::Kind::Int) return out = static_cast<float>(fixed.i), true;
  if (fixed.kind == PersistentArgument::Kind::None && dynamic.kind == PersistentArgument::Kind::Float)
    return out = dynamic.f, true;
  BadArgument(where, "number", fixed.kind != PersistentArgument::Kind::None ? fixed.kind : dynamic.kind);
  return false;
}

bool ArgumentAs(const PersistentArgument& fixed, const DynamicArgument& dynamic, std::string& out, const char* where) {
  if (fixed.kind == PersistentArgument::Kind::String) return out = fixed.s, true;
  // A method taking a string with no argument given gets an empty one, as an editor-bound call would.
  if (fixed.kind == PersistentArgument::Kind::None) return out.clear(), true;
  // Only the fixed kind can be at fault here, as DynamicArgument has no string to offer.
  BadArgument(where, "string", fixed.kind);
  return false;
}

}  // namespace detail

// Each failure is logged and returns, so the remaining calls of the event still get their turn.
void PersistentCall::Invoke(const DynamicArgument& dynamic) const {
  const bool onObject = component.empty() || component == "GameObject";
  // Built before the target is checked, so that even the missing-target warning can name the call.
  std::string where = fmt::format("{}.{}", onObject ? "GameObject" : component.c_str(), method);
  GameObject* go = target.Get();
  if (!go) {
    Log::Warning(fmt::format("UI call {}: its target object is missing; skipped", where));
    return;
  }
  // An empty component name is looked up as "GameObject", the name the built-in methods are
  // registered under.
  UiMethods::Invoker invoker = UiMethods::Find(onObject ? "GameObject" : component, method);
  if (!invoker) {
    Log::Error(fmt::format("UI call {} on '{}': no such method is registered", where, go->name()));
    return;
  }
  if (onObject) {
    try {
      invoker(go, argument, dynamic, where.c_str());
    } catch (const std::exception& e) {
      Log::Error(fmt::format("UI call {} on '{}' failed: {}", where, go->name(), e.what()));
    }
    return;
  }
  Component* c = FindComponentByTypeName(go, component);
  if (!c) {
    Log::Error(fmt::format("UI call {}: '{}' has no {}", where, go->name(), component));
    return;
  }
  Engine::Current().Invoke(c, "UI call", [&] { invoker(c, argument, dynamic, where.c_str()); });
}

void PersistentCall::Fields(FieldVisitor& v) {
  // These names are the keys in scene files; changing one stops existing files from matching.
  v("target", target);
  v("component", component);
  v("method", method);
  v("argument", argument);
}

void UiEventBase::InvokePersistent(const DynamicArgument& dynamic) const {
  // A call may change the list (a button that rebinds itself): run a snapshot's length, by index.
  const size_t n = persistentCalls.size();
  // Calls appended meanwhile wait for the next event. If three calls shrink to one during the
  // first, i = 1 fails the second test and the loop ends.
  for (size_t i = 0; i < n && i < persistentCalls.size(); ++i) persistentCalls[i].Invoke(dynamic);
}

void FieldCodec<PersistentArgument>::Read(PersistentArgument& f, const Json& j, ReadContext& ctx) {
  // Reset first, so that null or an unusable value leaves Kind::None, which lets the event's own
  // value through.
  f = PersistentArgument();
  if (j.is_null()) return;
  if (j.is_boolean()) {
    f.kind = PersistentArgument::Kind::Bool;
    f.b = j.get<bool>();
  } else if (j.is_number_integer() || j.is_number_unsigned()) {
    f.kind = PersistentArgument::Kind::Int;
    f.i = static_cast<int32_t>(j.get<int64_t>());
  } else if (j.is_number_float()) {
    f.kind = PersistentArgument::Kind::Float;
    f.f = j.get<float>();
  } else if (j.is_string()) {
    f.kind = PersistentArgument::Kind::String;
    f.s = j.get<std::string>();
  } else {
    ctx.Error(std::string("expected a bool, number or string argument, got ") + JsonTypeName(j));
  }
}

void FieldCodec<PersistentArgument>::Write(const PersistentArgument& f, Json& j, WriteContext&) {
  switch (f.kind) {
    case PersistentArgument::Kind::Bool: j = f.b; break;
    case PersistentArgument::Kind::Int: j = f.i; break;
    case PersistentArgument::Kind::Float: j = f.f; break;
    case PersistentArgument::Kind::String: j = f.s; break;
    // None is written as null, which Read turns back into None.
    default: j = nullptr; break;
  }
}

}  // namespace sky
