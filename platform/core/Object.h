// The base of everything that lives in a scene (objects and components) and the generation-checked
// handles that point at them. A handle reads as empty once its target is destroyed, so no raw pointer
// needs to outlive a frame.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#define SKY_CONCAT_INNER(a, b) a##b
#define SKY_CONCAT(a, b) SKY_CONCAT_INNER(a, b)

namespace sky {

class Object;

// Thrown when code reaches through an empty or stale handle. The engine catches it at the callback
// boundary and logs it with the object's name, the way a component engine reports a missing reference.
class MissingReferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Process-wide table of live objects: slot -> generation. Destroying an object bumps its slot's generation,
// which invalidates every handle taken before.
class ObjectRegistry {
 public:
  static bool Alive(uint32_t slot, uint32_t gen) {
    const auto& s = Slots();
    return slot < s.size() && s[slot].gen == gen && s[slot].object != nullptr;
  }
  static Object* Get(uint32_t slot, uint32_t gen) {
    const auto& s = Slots();
    return (slot < s.size() && s[slot].gen == gen) ? s[slot].object : nullptr;
  }
  static size_t LiveCount();

 private:
  friend class Object;
  struct Slot {
    Object* object = nullptr;
    uint32_t gen = 1;
  };
  static std::vector<Slot>& Slots();
  static std::vector<uint32_t>& FreeList();
  static void Acquire(Object* o, uint32_t& slot, uint32_t& gen);
  static void Release(uint32_t slot);
};

class Object {
 public:
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint32_t handleSlot() const { return slot_; }
  uint32_t handleGen() const { return gen_; }
  // A process-unique id, stable for the object's life (like an instance id).
  uint64_t GetInstanceID() const { return (static_cast<uint64_t>(gen_) << 32) | slot_; }

  // The object's display name (a GameObject's name; a component answers with its object's name).
  virtual const std::string& GetName() const = 0;

 protected:
  Object();

 private:
  uint32_t slot_ = 0;
  uint32_t gen_ = 0;
};

// A handle to an object or component of type T, or to one that implements the interface T.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { Reset(p); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) {
    Reset(other.Get());
  }

  T* Get() const { return (ptr_ && ObjectRegistry::Alive(slot_, gen_)) ? ptr_ : nullptr; }
  T* operator->() const {
    T* p = Get();
    if (!p) throw MissingReferenceError(ptr_ ? "the referenced object has been destroyed"
                                             : "a reference is not set");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool IsSet() const { return ptr_ != nullptr; }

  template <class U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(Get()));
  }
  void Reset(T* p = nullptr) {
    const Object* o = nullptr;
    // T may also be an interface that objects implement: the handle then follows the object behind it.
    if constexpr (std::is_convertible_v<T*, const Object*>) o = p;
    else if (p) o = dynamic_cast<const Object*>(p);
    ptr_ = o ? p : nullptr;
    if (o) {
      slot_ = o->handleSlot();
      gen_ = o->handleGen();
    } else {
      slot_ = gen_ = 0;
    }
  }

  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  T* ptr_ = nullptr;
  uint32_t slot_ = 0;
  uint32_t gen_ = 0;
};

// True when p is a live object. Used where a raw pointer came from outside (a callback argument).
inline bool IsAlive(const Object* p) {
  return p && ObjectRegistry::Alive(p->handleSlot(), p->handleGen());
}

}  // namespace sky
