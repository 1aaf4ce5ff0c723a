// Random timeline edit sequences: every successful edit keeps the project's rules and the lists it
// does not replace, and nothing throws or trips a sanitizer.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "TimelineEditSequence.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (const auto failure = pelmorant::fuzzing::RunEditSequence({data, size})) {
    std::fprintf(stderr, "%s\n", failure->c_str());
    std::abort();
  }
  return 0;
}
