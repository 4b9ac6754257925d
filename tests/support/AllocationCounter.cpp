/*
 * Replaces the program's global operator new and delete with versions built on malloc and free
 * that count each request. The throwing forms go through CountedAllocOrThrow and the nothrow forms
 * straight to CountedAlloc, which raises both a process-wide and a per-thread counter. Neither
 * counter ever goes down, so a caller measures a stretch of work by subtracting two readings.
 */
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// Every replaceable form of operator new and delete is defined here, so that no allocation made by one
// runtime's operator new is released by another's delete (sanitizers check the pairs).
namespace {
// Constant-initialized, so allocations made by other files' static constructors are already
// counted correctly.
std::atomic<uint64_t> g_allocations{0};
thread_local uint64_t t_allocations = 0;

void* CountedAlloc(std::size_t size, std::size_t align = 0) noexcept {
  // Relaxed order is enough because no other data is published through the counter. Counting comes
  // before the allocation, so a failed request counts too.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  ++t_allocations;
  // malloc(0) may return null, which the throwing forms would take for exhausted memory.
  if (size == 0) size = 1;
  if (align <= alignof(std::max_align_t)) return std::malloc(size);
  // aligned_alloc is given a size rounded up to a multiple of the alignment: 100 bytes at 64
  // become 163 / 64 * 64 = 128.
  return std::aligned_alloc(align, (size + align - 1) / align * align);
}

void* CountedAllocOrThrow(std::size_t size, std::size_t align = 0) {
  if (void* p = CountedAlloc(size, align)) return p;
  throw std::bad_alloc();
}
}  // namespace

namespace sky::test {
uint64_t AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }
uint64_t ThisThreadAllocationCount() { return t_allocations; }
}  // namespace sky::test

void* operator new(std::size_t size) { return CountedAllocOrThrow(size); }
void* operator new[](std::size_t size) { return CountedAllocOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void* operator new(std::size_t size, std::align_val_t a) {
  return CountedAllocOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return CountedAllocOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return CountedAlloc(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return CountedAlloc(size, static_cast<std::size_t>(a));
}

// free accepts null and releases memory from both malloc and aligned_alloc, so the forms below can
// ignore size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
