#include "platform/core/HeapThresholds.h"

#include <malloc.h>

namespace pelmorant {

void UseSteadyHeapThresholds() {
  constexpr int kMapThreshold = 4 << 20;
  mallopt(M_MMAP_THRESHOLD, kMapThreshold);
  mallopt(M_TRIM_THRESHOLD, 2 * kMapThreshold);
}

}  // namespace pelmorant
