#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "fuzz/TimelineEditSequence.h"

namespace pelmorant {
namespace {

// The fuzz target's driver over a fixed count of seeded sequences: every successful edit keeps
// the project's rules and the lists it does not replace; every refusal carries a message.
TEST(TimelineEditSequenceTest, SeededRandomEditSequencesKeepTheRules) {
  constexpr int kSequences = 400;
  for (int seed = 0; seed < kSequences; ++seed) {
    std::mt19937 random(static_cast<std::uint32_t>(seed));
    std::vector<std::uint8_t> bytes(512);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    const auto failure = fuzzing::RunEditSequence(bytes);
    ASSERT_EQ(failure, std::nullopt) << "seed " << seed;
  }
}

}  // namespace
}  // namespace pelmorant
