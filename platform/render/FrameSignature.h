// A 64-bit fingerprint of everything one frame would draw (FNV-1a over the values that reach the backend), so
// a frame that would come out the same as the last one need not be drawn at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace sky {

class FrameSignature {
 public:
  void Reset() { hash_ = kOffset; }
  void AddBytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * kPrime;
  }
  // Plain values (numbers, pointers, vectors, matrices) by their bytes.
  template <class T>
  void Add(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    AddBytes(&value, sizeof value);
  }
  template <class T>
  void AddSpan(std::span<const T> values) {
    static_assert(std::is_trivially_copyable_v<T>);
    Add(values.size());
    if (!values.empty()) AddBytes(values.data(), values.size_bytes());
  }
  uint64_t value() const { return hash_; }

 private:
  static constexpr uint64_t kOffset = 1469598103934665603ull;
  static constexpr uint64_t kPrime = 1099511628211ull;
  uint64_t hash_ = kOffset;
};

}  // namespace sky
