#pragma once

#include <cstddef>

namespace pelmorant {

// out[i] = std::exp(-values[i]) for each of `count` values, with the same bits std::exp gives:
// eight at a time where the processor and the C library's exponential are the ones the vector
// form was checked against (checked once, on first use), else one call at a time.
void ExpOfNegated(const float* values, float* out, std::size_t count);

}  // namespace pelmorant
