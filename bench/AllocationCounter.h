#pragma once

#include <cstdint>

namespace pelmorant::bench {

// Calls of the global operator new in this program so far (every form; any thread). The bench
// program replaces operator new with a counting one, so a benchmark can show that its steady
// state allocates nothing.
std::int64_t AllocationCount();

}  // namespace pelmorant::bench
