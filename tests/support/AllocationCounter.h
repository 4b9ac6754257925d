// Counts heap allocations made by a test or benchmark program, so a test can state that a stretch of work allocates
// nothing and a benchmark can report allocations per frame. Linking the sky_alloc_counter library replaces the
// global operator new of the program (AllocationCounter.cpp); one counter serves every suite and benchmark.
#pragma once

#include <cstdint>

namespace sky::test {

// Every thread's allocations.
uint64_t AllocationCount();
// The calling thread's own: what a frame on the main thread pays, without the background threads (the save
// checkpointer, the HTTP client's transfers) whose work lands in whichever frame the scheduler puts it.
uint64_t ThisThreadAllocationCount();

// Allocations made while it lives.
class AllocationScope {
 public:
  AllocationScope() : start_(AllocationCount()) {}
  uint64_t count() const { return AllocationCount() - start_; }

 private:
  uint64_t start_;
};

// This thread's allocations made while it lives.
class ThreadAllocationScope {
 public:
  ThreadAllocationScope() : start_(ThisThreadAllocationCount()) {}
  uint64_t count() const { return ThisThreadAllocationCount() - start_; }

 private:
  uint64_t start_;
};

// Allocations made while `fn` runs.
template <class F>
uint64_t CountAllocations(F&& fn) {
  AllocationScope scope;
  fn();
  return scope.count();
}

}  // namespace sky::test
