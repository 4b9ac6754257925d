// State of the running engine reached through a static name: a singleton's instance, an "is created" flag, a
// static event, the list of enabled canvases. Each engine holds its own value, made on first use and destroyed
// with the engine after its objects, so two engines side by side see their own and a new engine starts fresh.
// With no engine running, the value lives in a store of its own that no engine sees.
//   static inline sky::EngineLocal<bool> isCreated;         // reads and assigns like the bool
//   static inline sky::EngineRef<PatchManager> Instance;    // reads and assigns like a Ref
//   static inline sky::EngineEvent<> OnGameOver;            // Add, Remove, Invoke like an Event
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/Event.h"
#include "platform/core/Object.h"

namespace sky {

namespace detail {
class EngineLocalSlot {
 public:
  virtual ~EngineLocalSlot() = default;
};
template <class T>
class EngineLocalValue final : public EngineLocalSlot {
 public:
  T value{};
};
uint32_t NextEngineLocalIndex();
// The current engine's slot `index` (or the detached store's); empty until first used.
std::unique_ptr<EngineLocalSlot>& EngineLocalSlotAt(uint32_t index);
}  // namespace detail

template <class T>
class EngineLocal {
 public:
  // Constant-initialised, so a static of this type is usable from any other static's start-up.
  constexpr EngineLocal() = default;
  EngineLocal(const EngineLocal&) = delete;
  EngineLocal& operator=(const EngineLocal&) = delete;

  T& Get() const {
    if (index_ == kUnassigned) index_ = detail::NextEngineLocalIndex();
    detail::EngineLocalSlot* slot = detail::EngineLocalSlotAt(index_).get();
    if (!slot) {
      // Made before it is stored: a T whose constructor reaches other engine locals may move the slots.
      auto fresh = std::make_unique<detail::EngineLocalValue<T>>();
      slot = fresh.get();
      detail::EngineLocalSlotAt(index_) = std::move(fresh);
    }
    return static_cast<detail::EngineLocalValue<T>*>(slot)->value;
  }
  operator T&() const { return Get(); }
  T* operator->() const { return &Get(); }
  EngineLocal& operator=(const T& value) {
    Get() = value;
    return *this;
  }

 private:
  static constexpr uint32_t kUnassigned = 0xffffffffu;
  mutable uint32_t index_ = kUnassigned;
};

// A Ref per engine: Instance slots of components.
template <class T>
class EngineRef {
 public:
  constexpr EngineRef() = default;

  T* Get() const { return ref_.Get().Get(); }
  T* operator->() const { return ref_.Get().operator->(); }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return Get() != nullptr; }
  operator Ref<T>&() const { return ref_.Get(); }
  EngineRef& operator=(T* p) {
    ref_.Get().Reset(p);
    return *this;
  }
  EngineRef& operator=(const Ref<T>& r) {
    ref_.Get() = r;
    return *this;
  }
  void Reset(T* p = nullptr) { ref_.Get().Reset(p); }
  friend bool operator==(const EngineRef& a, const T* b) { return a.Get() == b; }

 private:
  EngineLocal<Ref<T>> ref_;
};

// An Event per engine: the game's static events.
template <class... Args>
class EngineEvent {
 public:
  using Handler = typename Event<Args...>::Handler;
  constexpr EngineEvent() = default;

  template <class C>
  void Add(C* obj, void (C::*method)(Args...)) {
    event_.Get().Add(obj, method);
  }
  template <class C>
  void Remove(C* obj, void (C::*method)(Args...)) {
    event_.Get().Remove(obj, method);
  }
  int Add(Handler fn) { return event_.Get().Add(std::move(fn)); }
  void Remove(int token) { event_.Get().Remove(token); }
  template <class C>
  bool Contains(C* obj, void (C::*method)(Args...)) const {
    return event_.Get().Contains(obj, method);
  }
  void Invoke(Args... args) { event_.Get().Invoke(args...); }
  void operator()(Args... args) { Invoke(args...); }
  size_t size() const { return event_.Get().size(); }
  bool empty() const { return event_.Get().empty(); }
  void Clear() { event_.Get().Clear(); }
  Event<Args...>& event() const { return event_.Get(); }

 private:
  EngineLocal<Event<Args...>> event_;
};

}  // namespace sky
