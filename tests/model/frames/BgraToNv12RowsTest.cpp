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
            EXPECT_EQ(luma, expectedLuma)
                << "set " << int(set) << " space " << int(space) << " length " << length << " first " << first;

            const int blocks = length / 2;
            std::vector<std::uint8_t> chroma(2 * blocks + 1, 0xA5), expectedChroma(2 * blocks + 1, 0xA5);
            BgraToNv12Rows::Chroma(set, top, top + kStride, chroma.data(), blocks, space);
            for (int c = 0; c < blocks; ++c)
              testing::ReferenceChroma(top + 8 * c, kStride, expectedChroma.data() + 2 * c, matrix);
            EXPECT_EQ(chroma, expectedChroma)
                << "set " << int(set) << " space " << int(space) << " blocks " << blocks << " first " << first;
          }
        }
      }
    }
  }
}

// A row pair gives the bytes of its rows' Luma and Chroma in every instruction set, wherever its
// output starts against the vectors' alignment (streamed or not), and writes nothing beyond them.
TEST(BgraToNv12RowsTest, RowPairMatchesTheRowsWhereverItsOutputStarts) {
  constexpr int kStride = 4 * 1930, kMost = 1920;
  const auto bgra = testing::RandomBytes(2 * kStride, 11);
  std::vector<std::uint8_t> expected(3 * (kMost + 128)), out(expected.size());
  // Output offsets counted from a 64-byte boundary of the buffers.
  const auto aligned = [](std::vector<std::uint8_t>& bytes) {
    return bytes.data() + (64 - reinterpret_cast<std::uintptr_t>(bytes.data()) % 64) % 64;
  };
  for (const auto set : {InstructionSet::Baseline, InstructionSet::Avx2, InstructionSet::Avx512}) {
    if (!Runs(set)) continue;
    for (const auto space : {BgraToNv12Rows::ColourSpace::Bt601, BgraToNv12Rows::ColourSpace::Bt709}) {
      for (const int blocks : {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 960}) {
        for (const int offset : {0, 2, 16, 17, 32, 48, 62}) {
          std::ranges::fill(expected, 0xA5);
          std::ranges::fill(out, 0xA5);
          const auto rows = [&](std::uint8_t* base) {
            std::uint8_t* first = base + offset;
            return BgraToNv12Rows::RowPairAt{bgra.data(), bgra.data() + kStride, first, first + kMost + 64,
                                             first + 2 * (kMost + 64)};
          };
          const BgraToNv12Rows::RowPairAt want = rows(aligned(expected));
          BgraToNv12Rows::Luma(set, want.Top, want.LumaTop, 2 * blocks, space);
          BgraToNv12Rows::Luma(set, want.Bottom, want.LumaBottom, 2 * blocks, space);
          BgraToNv12Rows::Chroma(set, want.Top, want.Bottom, want.Chroma, blocks, space);
          BgraToNv12Rows::RowPair(set, rows(aligned(out)), blocks, space);
          EXPECT_EQ(out, expected) << "set " << int(set) << " space " << int(space) << " blocks " << blocks
                                   << " offset " << offset;
        }
      }
    }
  }
}

}  // namespace
}  // namespace pelmorant
