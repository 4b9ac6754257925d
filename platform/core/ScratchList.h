// A list for scratch work (the objects of a tree being copied, woken or destroyed) that is borrowed from a free
// list and handed back with its room when it goes, so the work allocates nothing once warm, however deeply it
// nests (a copy's Awake may copy something else).
#pragma once

#include <utility>
#include <vector>

namespace sky {

template <class T>
class ScratchList {
 public:
  ScratchList() {
    auto& free = Free();
    if (!free.empty()) {
      items_ = std::move(free.back());
      free.pop_back();
    }
  }
  ~ScratchList() {
    items_.clear();
    Free().push_back(std::move(items_));
  }
  ScratchList(const ScratchList&) = delete;
  ScratchList& operator=(const ScratchList&) = delete;

  std::vector<T>& operator*() { return items_; }
  std::vector<T>* operator->() { return &items_; }
  const std::vector<T>& operator*() const { return items_; }
  const std::vector<T>* operator->() const { return &items_; }

 private:
  static std::vector<std::vector<T>>& Free() {
    thread_local std::vector<std::vector<T>> free;
    return free;
  }
  std::vector<T> items_;
};

}  // namespace sky
