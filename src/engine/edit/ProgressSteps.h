#pragma once

#include <cstdint>

#include "engine/edit/Percent.h"

namespace pelmorant {

// A media job's progress through its source: the end of the picture written over the source's
// length, reported through Percent at most once per whole percent below 100, and 1 at the end.
// Without a length every picture counts as 0, so 0 is reported once.
class ProgressSteps {
 public:
  ProgressSteps(FractionProgress progress, std::int64_t length) : percent_(std::move(progress)), length_(length) {}

  // A picture that ends at `end` (100-ns ticks) was written.
  void Reached(std::int64_t end);
  // The job is complete: reports 1.
  void Done() const { percent_.Report(100); }

 private:
  Percent percent_;
  std::int64_t length_;
  int lastPercent_ = -1;
};

}  // namespace pelmorant
