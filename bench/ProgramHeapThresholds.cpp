// The benchmarks run with the heap thresholds the program sets at start.
#include "platform/core/HeapThresholds.h"

namespace {

const bool kProgramHeapThresholdsSet = (pelmorant::UseSteadyHeapThresholds(), true);

}  // namespace
