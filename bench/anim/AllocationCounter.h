// Counts heap allocations made by the animation benchmark, to show that steady play allocates nothing.
#pragma once

#include <cstdint>

namespace sky::bench {
uint64_t AllocationCount();
}
