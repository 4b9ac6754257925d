// Counts heap allocations made by this test program, so a test can state that a stretch of work allocates
// nothing. The counting operator new lives in AllocationCounter.cpp.
#pragma once

#include <cstdint>

namespace sky::testing {

uint64_t AllocationCount();

// Allocations made while it lives.
class AllocationScope {
 public:
  AllocationScope() : start_(AllocationCount()) {}
  uint64_t count() const { return AllocationCount() - start_; }

 private:
  uint64_t start_;
};

}  // namespace sky::testing
