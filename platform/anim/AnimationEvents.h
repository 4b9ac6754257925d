// Which behaviour methods animation events may call, by name. A clip's event names a function; when playback
// passes it, every component on the animator's object whose type registered that name is called, the way
// content authored for a component engine expects. Register in the module's registration function:
//   SKY_REGISTER_ANIMATION_EVENT(MinibotHitTrigger, MetalHit);   // void MetalHit()
//   SKY_REGISTER_ANIMATION_EVENT(MainMenuNimbrelAnimation, PlayClip);  // void PlayClip(const std::string&)
// A method may take nothing, the event's string, float or int parameter, or the whole AnimationEvent.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Component.h"

namespace sky {

class GameObject;

class AnimationEvents {
 public:
  // Calls `method` on a component of the object when an event names it. Returns false if the component was
  // not of the registered type.
  using Handler = std::function<bool(Component&, const AnimationEvent&)>;
  static void Register(const std::string& functionName, Handler handler);

  template <class T>
  static bool Register(const std::string& functionName, void (T::*method)()) {
    Register(functionName, Wrap<T>([method](T& t, const AnimationEvent&) { (t.*method)(); }));
    return true;
  }
  template <class T>
  static bool Register(const std::string& functionName, void (T::*method)(const std::string&)) {
    Register(functionName, Wrap<T>([method](T& t, const AnimationEvent& e) { (t.*method)(e.stringParameter); }));
    return true;
  }
  template <class T>
  static bool Register(const std::string& functionName, void (T::*method)(std::string)) {
    Register(functionName, Wrap<T>([method](T& t, const AnimationEvent& e) { (t.*method)(e.stringParameter); }));
    return true;
  }
  template <class T>
  static bool Register(const std::string& functionName, void (T::*method)(float)) {
    Register(functionName, Wrap<T>([method](T& t, const AnimationEvent& e) { (t.*method)(e.floatParameter); }));
    return true;
  }
  template <class T>
  static bool Register(const std::string& functionName, void (T::*method)(int)) {
    Register(functionName, Wrap<T>([method](T& t, const AnimationEvent& e) { (t.*method)(e.intParameter); }));
    return true;
  }
  template <class T>
  static bool Register(const std::string& functionName, void (T::*method)(const AnimationEvent&)) {
    Register(functionName, Wrap<T>([method](T& t, const AnimationEvent& e) { (t.*method)(e); }));
    return true;
  }

  // Delivers the event to every matching component of `go`; exceptions are caught and logged per component.
  // Returns how many components received it.
  static int Dispatch(GameObject& go, const AnimationEvent& event);

 private:
  template <class T, class F>
  static Handler Wrap(F call) {
    static_assert(std::is_base_of_v<Component, T>, "animation events call components");
    return [call](Component& c, const AnimationEvent& e) {
      T* t = dynamic_cast<T*>(&c);
      if (!t) return false;
      call(*t, e);
      return true;
    };
  }
};

}  // namespace sky

// A statement for a module's registration function (platform/core/Registration.h).
#define SKY_REGISTER_ANIMATION_EVENT(T, Method) ::sky::AnimationEvents::Register<T>(#Method, &T::Method)
