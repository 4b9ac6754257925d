// A multicast event: handlers run in the order they subscribed; invoking with no handler does nothing.
// Member-function handlers are removed by naming the same object and method again, and a handler whose
// object has been destroyed is skipped and dropped instead of being called.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

#include "platform/core/Object.h"

namespace sky {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  template <class C>
  void Add(C* obj, void (C::*method)(Args...)) {
    Entry e;
    e.owner = obj;
    e.key = KeyOf(method);
    if constexpr (std::is_base_of_v<Object, C>) {
      e.checked = true;
      e.slot = static_cast<Object*>(obj)->handleSlot();
      e.gen = static_cast<Object*>(obj)->handleGen();
    }
    e.fn = [obj, method](Args... a) { (obj->*method)(a...); };
    entries_.push_back(std::move(e));
  }
  template <class C>
  void Remove(C* obj, void (C::*method)(Args...)) {
    auto key = KeyOf(method);
    for (size_t i = entries_.size(); i-- > 0;) {
      if (entries_[i].owner == obj && entries_[i].key == key) {
        entries_.erase(entries_.begin() + static_cast<long>(i));
        return;
      }
    }
  }
  // Free handlers; the token removes them.
  int Add(Handler fn) {
    Entry e;
    e.token = ++lastToken_;
    e.fn = std::move(fn);
    entries_.push_back(std::move(e));
    return e.token;
  }
  void Remove(int token) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].token == token) {
        entries_.erase(entries_.begin() + static_cast<long>(i));
        return;
      }
    }
  }
  template <class C>
  bool Contains(C* obj, void (C::*method)(Args...)) const {
    auto key = KeyOf(method);
    for (const Entry& e : entries_)
      if (e.owner == obj && e.key == key) return true;
    return false;
  }

  // Handlers added or removed by a handler take effect from the next invocation.
  void Invoke(Args... args) {
    if (entries_.empty()) return;
    std::vector<Entry> snapshot = entries_;
    bool dropped = false;
    for (Entry& e : snapshot) {
      if (e.checked && !ObjectRegistry::Alive(e.slot, e.gen)) {
        dropped = true;
        continue;
      }
      e.fn(args...);
    }
    if (dropped) {
      std::erase_if(entries_, [](const Entry& e) { return e.checked && !ObjectRegistry::Alive(e.slot, e.gen); });
    }
  }
  void operator()(Args... args) { Invoke(args...); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void Clear() { entries_.clear(); }

 private:
  using Key = std::array<unsigned char, 2 * sizeof(void*)>;
  struct Entry {
    const void* owner = nullptr;
    Key key{};
    int token = 0;
    bool checked = false;
    uint32_t slot = 0, gen = 0;
    Handler fn;
  };
  template <class M>
  static Key KeyOf(M method) {
    static_assert(sizeof(M) <= sizeof(Key), "member pointer too large");
    Key k{};
    std::memcpy(k.data(), &method, sizeof(M));
    return k;
  }
  std::vector<Entry> entries_;
  int lastToken_ = 0;
};

// Program-wide state (static flags and events of long-lived services) that must start fresh when a new
// engine starts, as it would in a new run of the program. Tests run many engines in one process.
class ProgramStatics {
 public:
  static void OnReset(std::function<void()> reset);
  // Called by the engine when it shuts down.
  static void ResetAll();
};

#define SKY_PROGRAM_STATIC_RESET(fn) \
  static const bool SKY_CONCAT(sky_static_reset_, __LINE__) = (::sky::ProgramStatics::OnReset(fn), true)

}  // namespace sky
