// Counts heap allocations made by this benchmark executable, to show that steady play allocates nothing.
#pragma once

#include <cstdint>

namespace sky::bench {
uint64_t AllocationCount();
}
