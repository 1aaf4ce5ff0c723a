#include "platform/camera/YuyvToNv12Rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "support/TestBytes.h"

namespace pelmorant {
namespace {

// Every instruction set this processor runs, against the definition (luma the even bytes,
// chroma the odd ones), on random bytes, for lengths around every lane count and rows starting
// at odd pixels; nothing past the row is written.
TEST(YuyvToNv12RowsTest, EveryInstructionSetMatchesTheDefinition) {
  const auto yuyv = testing::RandomBytes(2 * 1930, 11);
  const int lengths[] = {0, 2, 14, 16, 30, 32, 34, 62, 64, 66, 126, 128, 130, 1918, 1920};
  for (const auto set : {InstructionSet::Baseline, InstructionSet::Avx2, InstructionSet::Avx512}) {
    if (!Runs(set)) {
      std::cout << "instruction set " << int(set) << " not run by this processor\n";
      continue;
    }
    for (const int length : lengths) {
      for (const int first : {0, 3}) {
        const std::uint8_t* row = yuyv.data() + 2 * first;
        std::vector<std::uint8_t> expectedLuma(length + 1, 0xA5), expectedChroma(length + 1, 0xA5);
        for (int i = 0; i < length; ++i) {
          expectedLuma[i] = row[2 * i];
          expectedChroma[i] = row[2 * i + 1];
        }
        std::vector<std::uint8_t> luma(length + 1, 0xA5), chroma(length + 1, 0xA5);
        YuyvToNv12Rows::Luma(set, row, luma.data(), length);
        EXPECT_EQ(luma, expectedLuma) << "set " << int(set) << " length " << length << " first " << first;
        std::fill(luma.begin(), luma.end(), 0xA5);
        YuyvToNv12Rows::LumaAndChroma(set, row, luma.data(), chroma.data(), length);
        EXPECT_EQ(luma, expectedLuma) << "set " << int(set) << " length " << length << " first " << first;
        EXPECT_EQ(chroma, expectedChroma) << "set " << int(set) << " length " << length << " first " << first;
      }
    }
  }
}

TEST(YuyvToNv12RowsTest, RefusesAnInstructionSetTheProcessorLacks) {
  for (const auto set : {InstructionSet::Avx2, InstructionSet::Avx512}) {
    if (Runs(set)) continue;
    std::uint8_t byte = 0;
    EXPECT_THROW(YuyvToNv12Rows::Luma(set, &byte, &byte, 0), std::invalid_argument);
  }
}

}  // namespace
}  // namespace pelmorant
