// Checked arithmetic for sizes, counts and offsets read from files: a hostile model or bundle must not be able to
// wrap a bounds check into passing.
#pragma once

#include <cstddef>

namespace sky {

inline bool CheckedAdd(size_t a, size_t b, size_t& out) { return !__builtin_add_overflow(a, b, &out); }
inline bool CheckedMul(size_t a, size_t b, size_t& out) { return !__builtin_mul_overflow(a, b, &out); }

// The end (one past the last byte) of `count` elements of `elementSize` bytes laid `stride` bytes apart from
// `start`. False when the range cannot be represented; a count of 0 ends at `start`.
inline bool StridedEnd(size_t start, size_t count, size_t stride, size_t elementSize, size_t& end) {
  if (count == 0) {
    end = start;
    return true;
  }
  size_t span = 0;
  return CheckedMul(count - 1, stride, span) && CheckedAdd(span, elementSize, span) && CheckedAdd(start, span, end);
}

}  // namespace sky
