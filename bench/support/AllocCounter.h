// Counts heap allocations made by the whole process, through replaced global operator new. Benchmarks read
// the counter around a steady-state loop to report allocations per frame. Link sky_bench_alloc to use it.
#pragma once

#include <cstdint>

namespace sky::bench {

uint64_t AllocationCount();

// Allocations made while `fn` runs.
template <class F>
uint64_t CountAllocations(F&& fn) {
  uint64_t before = AllocationCount();
  fn();
  return AllocationCount() - before;
}

}  // namespace sky::bench
