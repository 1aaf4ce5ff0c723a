#pragma once

namespace pelmorant {

// Fixes the C library's heap thresholds where its own adaptive ones settle in a long run: blocks
// below 4 MiB come from the heaps and up to 8 MiB of freed space stays with each heap. Without it a
// fresh process gives the top of a thread's heap back to the system whenever a block of 64 KiB or
// more is freed there, and faults the same pages in again for the next request or picture. Call
// once at start.
void UseSteadyHeapThresholds();

}  // namespace pelmorant
