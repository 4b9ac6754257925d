// A multicast event: handlers run in the order they subscribed; invoking with no handler does nothing.
// Member-function handlers are removed by naming the same object and method again, and a handler whose
// object has been destroyed is skipped and dropped instead of being called.
#pragma once

#include <array>
#include <cstring>
#include <deque>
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
      if (!entries_[i].removed && entries_[i].owner == obj && entries_[i].key == key) {
        RemoveAt(i);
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
      if (!entries_[i].removed && entries_[i].token == token) {
        RemoveAt(i);
        return;
      }
    }
  }
  template <class C>
  bool Contains(C* obj, void (C::*method)(Args...)) const {
    auto key = KeyOf(method);
    for (const Entry& e : entries_)
      if (!e.removed && e.owner == obj && e.key == key) return true;
    return false;
  }

  // Handlers added by a handler run from the next invocation; one removed by a handler is not called any more.
  // Nothing is copied, so an event raised every frame allocates nothing.
  void Invoke(Args... args) {
    const size_t n = entries_.size();
    if (n == 0) return;
    ++invoking_;
    struct Done {
      Event* e;
      ~Done() {
        if (--e->invoking_ == 0) e->Compact();
      }
    } done{this};
    for (size_t i = 0; i < n; ++i) {
      Entry& e = entries_[i];
      if (e.removed) continue;
      if (e.checked && !ObjectRegistry::Alive(e.slot, e.gen)) {
        e.removed = true;
        holes_ = true;
        continue;
      }
      e.fn(args...);
    }
  }
  void operator()(Args... args) { Invoke(args...); }
  size_t size() const {
    size_t live = 0;
    for (const Entry& e : entries_) live += e.removed ? 0 : 1;
    return live;
  }
  bool empty() const { return size() == 0; }
  void Clear() {
    if (invoking_ > 0) {
      for (Entry& e : entries_) e.removed = true;
      holes_ = true;
    } else {
      entries_.clear();
    }
  }

 private:
  using Key = std::array<unsigned char, 2 * sizeof(void*)>;
  struct Entry {
    const void* owner = nullptr;
    Key key{};
    int token = 0;
    bool checked = false;
    bool removed = false;
    uint32_t slot = 0, gen = 0;
    Handler fn;
  };
  void RemoveAt(size_t i) {
    if (invoking_ > 0) {
      entries_[i].removed = true;
      holes_ = true;
    } else {
      entries_.erase(entries_.begin() + static_cast<long>(i));
    }
  }
  void Compact() {
    if (!holes_) return;
    std::erase_if(entries_, [](const Entry& e) { return e.removed; });
    holes_ = false;
  }
  template <class M>
  static Key KeyOf(M method) {
    static_assert(sizeof(M) <= sizeof(Key), "member pointer too large");
    Key k{};
    std::memcpy(k.data(), &method, sizeof(M));
    return k;
  }
  // A deque, so handlers added while one runs never move the one running.
  std::deque<Entry> entries_;
  int lastToken_ = 0;
  int invoking_ = 0;
  bool holes_ = false;
};

}  // namespace sky
