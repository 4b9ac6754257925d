// A list of callbacks that is safe to change while it is being invoked: handlers added during an invocation run
// from the next one on, handlers removed during an invocation do not run again (not even later in the same pass).
// A handler that throws is logged and skipped; the others still run and the input state stays consistent.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/Log.h"

namespace sky {

template <class... Args>
class InputCallbackList {
 public:
  using Function = std::function<void(Args...)>;
  using Id = uint32_t;  // 0 is never a valid id

  Id Add(Function fn) {
    if (!fn) return 0;
    Id id = nextId_++;
    (depth_ > 0 ? pending_ : entries_).push_back({id, std::move(fn), true});
    return id;
  }

  bool Remove(Id id) {
    for (auto* list : {&entries_, &pending_}) {
      for (Entry& e : *list) {
        if (e.id == id && e.alive) {
          e.alive = false;
          dirty_ = true;
          if (depth_ == 0) Compact();
          return true;
        }
      }
    }
    return false;
  }

  void Invoke(Args... args) {
    ++depth_;
    // Index loop: entries_ never grows during a pass (additions wait in pending_), so the function being called
    // never moves.
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (!entries_[i].alive) continue;
      try {
        entries_[i].fn(args...);
      } catch (const std::exception& e) {
        Log::Error(std::string("Input callback threw: ") + e.what());
      } catch (...) {
        Log::Error("Input callback threw a non-standard exception");
      }
    }
    if (--depth_ == 0) Compact();
  }

  size_t size() const {
    size_t n = 0;
    for (const Entry& e : entries_) n += e.alive ? 1 : 0;
    for (const Entry& e : pending_) n += e.alive ? 1 : 0;
    return n;
  }
  bool empty() const { return size() == 0; }

 private:
  struct Entry {
    Id id;
    Function fn;
    bool alive;
  };

  void Compact() {
    if (!pending_.empty()) {
      for (Entry& e : pending_) entries_.push_back(std::move(e));
      pending_.clear();
    }
    if (dirty_) {
      std::erase_if(entries_, [](const Entry& e) { return !e.alive; });
      dirty_ = false;
    }
  }

  std::vector<Entry> entries_;
  std::vector<Entry> pending_;
  Id nextId_ = 1;
  int depth_ = 0;
  bool dirty_ = false;
};

}  // namespace sky
