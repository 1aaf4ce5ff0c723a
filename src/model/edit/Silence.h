#pragma once

#include <span>
#include <vector>

#include "model/edit/TimeRange.h"

namespace pelmorant {

// The quiet stretches of one sound file.
struct Silence {
  // The silences, in the file's own time and in order, of a file whose sound levels (the RMS
  // amplitude of each window, full scale 1) are given one per window: runs well below the
  // speaking level that last at least 0.6 s, less 0.15 s at each side that touches sound. A file
  // whose loud and quiet levels lie less than 12 dB apart has none.
  static std::vector<TimeRange> Find(std::span<const float> levels, TimeSpan window);
};

}  // namespace pelmorant
