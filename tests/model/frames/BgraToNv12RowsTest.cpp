#include "model/frames/BgraToNv12Rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <utility>
#include <vector>

#include "support/Bt601Reference.h"
#include "support/TestBytes.h"

namespace pelmorant {
namespace {

// Every instruction set this processor runs, in both colour spaces, against the definition, on
// random pixels and on pixels of only 0 and 255, for lengths around every lane count and rows
// starting at odd pixels.
TEST(BgraToNv12RowsTest, EveryInstructionSetMatchesTheDefinition) {
  constexpr int kStride = 4 * 1930;
  auto bgra = testing::RandomBytes(2 * kStride, 7);
  const int lengths[] = {0, 1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 95, 127, 128, 129, 191, 1917, 1920};
  for (const auto set : {InstructionSet::Baseline, InstructionSet::Avx2, InstructionSet::Avx512}) {
    if (!Runs(set)) {
      std::cout << "instruction set " << int(set) << " not run by this processor\n";
      continue;
    }
    for (const auto& [space, matrix] : {std::pair{BgraToNv12Rows::ColourSpace::Bt601, testing::kReferenceBt601},
                                        std::pair{BgraToNv12Rows::ColourSpace::Bt709, testing::kReferenceBt709}}) {
    for (const bool extremes : {false, true}) {
      auto pixels = bgra;
      if (extremes) std::ranges::for_each(pixels, [](auto& b) { b = b < 128 ? 0 : 255; });
      for (const int length : lengths) {
        for (const int first : {0, 3}) {
          const std::uint8_t* top = pixels.data() + 4 * first;
          std::vector<std::uint8_t> luma(length + 1, 0xA5), expectedLuma(length + 1, 0xA5);
          BgraToNv12Rows::Luma(set, top, luma.data(), length, space);
          for (int c = 0; c < length; ++c) expectedLuma[c] = testing::ReferenceLuma(top + 4 * c, matrix);
          EXPECT_EQ(luma, expectedLuma) << "set " << int(set) << " space " << int(space) << " length " << length << " first " << first;

          const int blocks = length / 2;
          std::vector<std::uint8_t> chroma(2 * blocks + 1, 0xA5), expectedChroma(2 * blocks + 1, 0xA5);
          BgraToNv12Rows::Chroma(set, top, top + kStride, chroma.data(), blocks, space);
          for (int c = 0; c < blocks; ++c) testing::ReferenceChroma(top + 8 * c, kStride, expectedChroma.data() + 2 * c, matrix);
          EXPECT_EQ(chroma, expectedChroma) << "set " << int(set) << " space " << int(space) << " blocks " << blocks << " first " << first;
        }
      }
    }
    }
  }
}

}  // namespace
}  // namespace pelmorant
