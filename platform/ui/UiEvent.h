// The events of controls (a button's onClick, a toggle's onValueChanged...). Listeners come two ways:
// - persistent calls from the scene file, each naming an object, a component type on it and a method that game
//   code registered by name (SKY_UI_METHOD), with a fixed argument or the event's own value;
//   "onClick": [{"target": {"ref": "hud"}, "component": "GameplayController", "method": "PauseGame"},
//               {"target": {"ref": "menu"}, "component": "MainMenuUIController", "method": "OnClick",
//                "argument": "Leaderboards"}]
// - listeners added in code (AddListener / RemoveListener / RemoveAllListeners), which are not copied by
//   Instantiate and not touched by RemoveAllListeners of the persistent ones.
// Persistent calls run first, in file order, then code listeners in the order added.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"

namespace sky {

// A fixed argument from a scene file.
struct PersistentArgument {
  enum class Kind : int32_t { None = 0, Bool = 1, Int = 2, Float = 3, String = 4 };
  Kind kind = Kind::None;
  bool b = false;
  int32_t i = 0;
  float f = 0;
  std::string s;
};

// The event's own value, when it has one.
struct DynamicArgument {
  PersistentArgument::Kind kind = PersistentArgument::Kind::None;
  bool b = false;
  int32_t i = 0;
  float f = 0;
};

struct PersistentCall {
  Ref<GameObject> target;
  std::string component;  // empty or "GameObject": a method of the object itself (SetActive)
  std::string method;
  PersistentArgument argument;

  void Invoke(const DynamicArgument& dynamic) const;
  void Fields(FieldVisitor& v);
};

// Methods that scene files may call, by component type name and method name.
class UiMethods {
 public:
  using Invoker = void (*)(Object* target, const PersistentArgument& fixed, const DynamicArgument& dynamic,
                           const char* where);
  static void Register(const std::string& typeName, const std::string& method, Invoker invoker);
  static Invoker Find(const std::string& typeName, const std::string& method);
  // The object's own methods (GameObject.SetActive).
  static void RegisterBuiltins();

  template <auto Method>
  static bool RegisterMethod(const char* typeName, const char* method);
};

namespace detail {
// The argument for a method taking `out`'s type: the fixed one when the call has one, else the event's value.
// False (and a log line naming `where`) when neither fits.
bool ArgumentAs(const PersistentArgument& fixed, const DynamicArgument& dynamic, bool& out, const char* where);
bool ArgumentAs(const PersistentArgument& fixed, const DynamicArgument& dynamic, int& out, const char* where);
bool ArgumentAs(const PersistentArgument& fixed, const DynamicArgument& dynamic, float& out, const char* where);
bool ArgumentAs(const PersistentArgument& fixed, const DynamicArgument& dynamic, std::string& out,
                const char* where);

template <class T>
struct MethodTraits;
template <class C>
struct MethodTraits<void (C::*)()> {
  using Class = C;
  using Arg = void;
};
template <class C, class A>
struct MethodTraits<void (C::*)(A)> {
  using Class = C;
  using Arg = std::remove_cvref_t<A>;
};
}  // namespace detail

template <auto Method>
bool UiMethods::RegisterMethod(const char* typeName, const char* method) {
  using Traits = detail::MethodTraits<decltype(Method)>;
  using C = typename Traits::Class;
  using A = typename Traits::Arg;
  Register(typeName, method, [](Object* target, const PersistentArgument& fixed, const DynamicArgument& dynamic,
                                const char* where) {
    C* self = dynamic_cast<C*>(target);
    if (!self) return;
    if constexpr (std::is_void_v<A>) {
      (self->*Method)();
    } else {
      A value{};
      if (detail::ArgumentAs(fixed, dynamic, value, where)) (self->*Method)(value);
    }
  });
  return true;
}

class UiEventBase {
 public:
  std::vector<PersistentCall> persistentCalls;
  int GetPersistentEventCount() const { return static_cast<int>(persistentCalls.size()); }

 protected:
  void InvokePersistent(const DynamicArgument& dynamic) const;
};

template <class... Args>
class UiEvent : public UiEventBase {
 public:
  UiEvent() = default;
  // Copies carry the persistent calls only, as Instantiate does.
  UiEvent(const UiEvent& o) : UiEventBase(o) {}
  UiEvent& operator=(const UiEvent& o) {
    persistentCalls = o.persistentCalls;
    return *this;
  }

  // Returns a token for RemoveListener.
  int AddListener(std::function<void(Args...)> fn) { return listeners_.Add(std::move(fn)); }
  template <class C>
  void AddListener(C* obj, void (C::*method)(Args...)) {
    listeners_.Add(obj, method);
  }
  void RemoveListener(int token) { listeners_.Remove(token); }
  template <class C>
  void RemoveListener(C* obj, void (C::*method)(Args...)) {
    listeners_.Remove(obj, method);
  }
  // Removes the listeners added in code; persistent calls stay.
  void RemoveAllListeners() { listeners_.Clear(); }
  size_t listenerCount() const { return listeners_.size(); }

  void Invoke(Args... args) {
    InvokePersistent(Dynamic(args...));
    listeners_.Invoke(args...);
  }

 private:
  static DynamicArgument Dynamic() { return {}; }
  static DynamicArgument Dynamic(bool b) {
    DynamicArgument d;
    d.kind = PersistentArgument::Kind::Bool;
    d.b = b;
    return d;
  }
  static DynamicArgument Dynamic(float f) {
    DynamicArgument d;
    d.kind = PersistentArgument::Kind::Float;
    d.f = f;
    return d;
  }
  static DynamicArgument Dynamic(int i) {
    DynamicArgument d;
    d.kind = PersistentArgument::Kind::Int;
    d.i = i;
    return d;
  }
  template <class T>
  static DynamicArgument Dynamic(const T&) {
    return {};
  }

  Event<Args...> listeners_;
};

template <>
struct FieldCodec<PersistentArgument> {
  static constexpr const char* Name = "argument";
  static void Read(PersistentArgument& f, const Json& j, ReadContext& ctx);
  static void Write(const PersistentArgument& f, Json& j, WriteContext& ctx);
};

// Events read as a list of calls.
template <class... Args>
struct FieldCodec<UiEvent<Args...>> {
  static constexpr const char* Name = "event";
  static void Read(UiEvent<Args...>& f, const Json& j, ReadContext& ctx) {
    FieldCodec<std::vector<PersistentCall>>::Read(f.persistentCalls, j, ctx);
  }
  static void Write(const UiEvent<Args...>& f, Json& j, WriteContext& ctx) {
    FieldCodec<std::vector<PersistentCall>>::Write(f.persistentCalls, j, ctx);
  }
  static void Remap(UiEvent<Args...>& f, CloneContext& ctx) {
    FieldCodec<std::vector<PersistentCall>>::Remap(f.persistentCalls, ctx);
  }
};

}  // namespace sky

// Lets scene files call Type::Method (no argument, or one bool, int, float or string argument). A statement for
// a module's registration function (platform/core/Registration.h).
#define SKY_UI_METHOD(Type, Method) ::sky::UiMethods::RegisterMethod<&Type::Method>(#Type, #Method)
// The same for one overload of an overloaded method: SKY_UI_METHOD_OF(T, OpenUrl, void (T::*)()).
#define SKY_UI_METHOD_OF(Type, Method, Signature) \
  ::sky::UiMethods::RegisterMethod<static_cast<Signature>(&Type::Method)>(#Type, #Method)
