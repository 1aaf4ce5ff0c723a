/*
 * Tests the NV12 frame operations: copying to a pitch, mirroring, and converting a BGRA region.
 * Mirroring and conversion are compared byte for byte with plain reference loops, MirrorReference
 * and ConvertReference, over random input. Destinations are often filled with a known byte first,
 * so that writes outside the intended area show up. The remaining tests pass arguments just beyond
 * the limits and check the error text and parameter name.
 */
#include "model/frames/Nv12.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "model/frames/Nv12Frame.h"
#include "support/ArgumentErrors.h"
#include "support/Bt601Reference.h"
#include "support/TestBytes.h"

namespace pelmorant {
namespace {

using testing::ExpectArgumentError;
using testing::ReferenceChroma;
using testing::ReferenceLuma;
using testing::RandomBytes;

// Fill value for destinations; a byte that should be left alone must still hold it afterwards.
constexpr std::uint8_t kUntouchedSample = 0xA5;

TEST(Nv12Test, CopyFrameLandsEveryRowAtThePitchAndLeavesTheGaps) {
  const auto frame = RandomBytes(kNv12FrameBytes, 1);
  for (const int pitch : {1920, 1921, 2051, 4096}) {
    std::vector<std::uint8_t> destination(Nv12PlaneBytes(pitch, kNv12Rows), kUntouchedSample);
    Nv12::CopyFrame(frame, destination, pitch);
    for (int row = 0; row < kNv12Rows; ++row) {
      const auto* expected = frame.data() + 1920 * row;
      // Widened before multiplying, so the row offset is computed in std::size_t and not in int.
      const auto* actual = destination.data() + std::size_t(pitch) * row;
      ASSERT_TRUE(std::equal(expected, expected + 1920, actual)) << "pitch " << pitch << " row " << row;
      // The last row is left out because the destination need not extend beyond its 1920 samples.
      if (row + 1 < kNv12Rows) {
        ASSERT_TRUE(std::all_of(actual + 1920, actual + pitch, [](auto b) { return b == kUntouchedSample; }))
            << "pitch " << pitch << " row " << row;
      }
    }
  }
}

TEST(Nv12Test, CopyFrameAndValidateDestinationRefuseBadArguments) {
  const std::vector<std::uint8_t> frame(kNv12FrameBytes);
  // A frame has 1080 + 540 = 1620 rows: 1619 of them take a full pitch, the last one just its
  // samples.
  std::vector<std::uint8_t> exact(2051 * 1619 + 1920);
  Nv12::CopyFrame(frame, exact, 2051);  // exactly pitch x 1619 + 1920 bytes is enough
  std::vector<std::uint8_t> short1(2051 * 1619 + 1919);
  ExpectArgumentError([&] { Nv12::CopyFrame(frame, short1, 2051); },
                      "Destination is too small for one frame at this pitch.", "destination");
  // The buffer is large enough here, so the pitch alone causes the refusal.
  ExpectArgumentError([&] { Nv12::CopyFrame(frame, exact, 1919); }, "Pitch must be at least 1920.", "destinationPitch");
  ExpectArgumentError([&] { Nv12::ValidateDestination(exact, -5); }, "Pitch must be at least 1920.",
                      "destinationPitch");
  const std::vector<std::uint8_t> shortFrame(kNv12FrameBytes - 1);
  ExpectArgumentError([&] { Nv12::CopyFrame(shortFrame, exact, 1920); }, "Frame must be 3110400 bytes.", "frame");
  // A pitch whose frame would not fit in 32 bits is refused, not wrapped.
  ExpectArgumentError([&] { Nv12::ValidateDestination(exact, INT_MAX); },
                      "Destination is too small for one frame at this pitch.", "destination");
}

// The mirror image written out pixel by pixel: luma bytes reversed, chroma reversed by U, V pairs.
std::vector<std::uint8_t> MirrorReference(const std::vector<std::uint8_t>& frame) {
  std::vector<std::uint8_t> out(kNv12FrameBytes);
  for (int row = 0; row < kNv12Height; ++row) {
    // Column 0 takes column 1919, and column 1919 takes column 0.
    for (int c = 0; c < 1920; ++c) out[1920 * row + c] = frame[1920 * row + 1919 - c];
  }
  for (int row = kNv12Height; row < kNv12Rows; ++row) {
    for (int pair = 0; pair < 960; ++pair) {
      // Pair 0 comes from bytes 1918 and 1919 in that order. Reversing single bytes, as for luma,
      // would swap U and V.
      out[1920 * row + 2 * pair] = frame[1920 * row + 2 * (959 - pair)];
      out[1920 * row + 2 * pair + 1] = frame[1920 * row + 2 * (959 - pair) + 1];
    }
  }
  return out;
}

TEST(Nv12Test, MirrorFlipsLumaAndKeepsChromaPairsInOrder) {
  const auto frame = RandomBytes(kNv12FrameBytes, 2);
  std::vector<std::uint8_t> mirrored(kNv12FrameBytes);
  Nv12::Mirror(frame, mirrored);
  EXPECT_EQ(mirrored, MirrorReference(frame));

  // Mirroring twice must restore the frame, a check that does not lean on the reference.
  std::vector<std::uint8_t> back(kNv12FrameBytes);
  Nv12::Mirror(mirrored, back);
  EXPECT_EQ(back, frame);

  // Source and destination are the same buffer, so each end of a row has to be read before the
  // other end overwrites it.
  std::vector<std::uint8_t> inPlace = frame;
  Nv12::Mirror(inPlace, inPlace);
  EXPECT_EQ(inPlace, mirrored);
}

TEST(Nv12Test, MirrorIsTheSameInEveryInstructionSet) {
  const auto frame = RandomBytes(kNv12FrameBytes, 3);
  const auto expected = MirrorReference(frame);
  for (const InstructionSet set : {InstructionSet::Baseline, InstructionSet::Avx2, InstructionSet::Avx512}) {
    // Sets for which Runs is false are skipped, so on such a machine the test passes without
    // having covered them.
    if (!Runs(set)) continue;
    std::vector<std::uint8_t> mirrored(kNv12FrameBytes), inPlace = frame;
    Nv12::Mirror(set, frame, mirrored);
    Nv12::Mirror(set, inPlace, inPlace);
    EXPECT_TRUE(mirrored == expected) << int(set);
    EXPECT_TRUE(inPlace == expected) << int(set);
  }
}

TEST(Nv12Test, MirroringInBandsAcrossTheChromaBoundaryEqualsMirroringTheFrame) {
  auto frame = RandomBytes(kNv12FrameBytes, 5);
  const auto expected = MirrorReference(frame);
  // 37 does not divide 1080, so the band from row 1073 to 1109 holds luma and chroma rows and must
  // switch method at row 1080. The last band starts at 1591 and is cut to 29 rows.
  for (int row = 0; row < kNv12Rows; row += 37) Nv12::MirrorRowsInPlace(frame, row, std::min(37, kNv12Rows - row));
  EXPECT_EQ(frame, expected);
  // 1600 + 21 is 1621, one row past the end.
  ExpectArgumentError<ArgumentOutOfRangeError>([&] { Nv12::MirrorRowsInPlace(frame, 1600, 21); },
                                               "Specified argument was out of the range of valid values.", "rowCount");
}

// The short buffer is tried as source and as destination.
TEST(Nv12Test, MirrorRefusesShortFramesWithoutParameterName) {
  std::vector<std::uint8_t> full(kNv12FrameBytes), shorter(kNv12FrameBytes - 1);
  ExpectArgumentError([&] { Nv12::Mirror(shorter, full); }, "Frames must be 3110400 bytes.", "");
  ExpectArgumentError([&] { Nv12::Mirror(full, shorter); }, "Frames must be 3110400 bytes.", "");
}

// The conversion written straight from its definition, one pixel and one 2x2 block at a time.
void ConvertReference(const std::vector<std::uint8_t>& bgra, int stride, const PixelRect& region,
                      std::vector<std::uint8_t>& nv12) {
  // Clips the region to the frame. The sums are made in 64 bits, since X = INT_MAX - 10 with Width
  // = 50 would overflow an int.
  const long long x0 = std::max(region.X, 0), y0 = std::max(region.Y, 0);
  const long long x1 = std::min<long long>(1920, (long long)region.X + region.Width);
  const long long y1 = std::min<long long>(1080, (long long)region.Y + region.Height);
  // An empty, negative or wholly outside region writes nothing.
  if (x0 >= x1 || y0 >= y1) return;
  const auto pixel = [&](long long r, long long c) { return bgra.data() + r * stride + 4 * c; };
  for (long long r = y0; r < y1; ++r) {
    for (long long c = x0; c < x1; ++c) nv12[r * 1920 + c] = ReferenceLuma(pixel(r, c));
  }
  // Covers each 2x2 block the region touches, even in part. Rows 51 to 267 give y0 = 51 and y1 =
  // 268, so cr runs from 25 to 133, that is rows 50 to 267. The chroma thus also reads pixels just
  // outside an odd edge.
  for (long long cr = y0 / 2; cr <= (y1 + 1) / 2 - 1; ++cr) {
    for (long long cc = x0 / 2; cc <= (x1 + 1) / 2 - 1; ++cc) {
      ReferenceChroma(pixel(2 * cr, 2 * cc), stride, nv12.data() + 2'073'600 + cr * 1920 + 2 * cc);
    }
  }
}

// Every region against the definition, on random pixels and on pixels of only 0 and 255 (the
// extremes of every sum). Odd edges, clipped edges and widths around every lane count of the
// vectorised rows are in the table.
TEST(Nv12Test, FromBgra32RegionMatchesTheDefinition) {
  struct Case {
    int stride;
    PixelRect region;
  };
  // Besides ordinary regions there are clipped ones, such as {-10, -7, 51, 49}, which leaves
  // columns 0 to 40 and rows 0 to 41, and ones with nothing left: {-50, -50, 50, 50} ends exactly
  // at the frame's corner.
  const Case cases[] = {
      {7680, {0, 0, 1920, 1080}},
      {7681, {101, 51, 333, 217}},
      {8000, {-10, -7, 51, 49}},
      {7683, {1900, 1070, 100, 100}},
      {7680, {1901, 1069, 100, 100}},
      {7680, {64, 2, 1855, 3}},
      {7684, {1, 1, 1919, 1079}},
      {7680, {3, 2, 31, 5}},
      {7680, {6, 9, 33, 4}},
      {7680, {17, 0, 47, 2}},
      {7680, {32, 0, 64, 2}},
      {7680, {13, 5, 97, 3}},
      {7680, {5, 3, 1, 1}},
      {9001, {0, 1079, 1920, 1}},
      {7680, {INT_MAX - 10, 0, 50, 50}},
      {7680, {100, 100, INT_MAX, 8}},
      {7680, {2000, 0, 10, 10}},
      {7680, {0, 0, 0, 5}},
      {7680, {10, 10, -4, 4}},
      {7680, {-50, -50, 50, 50}},
  };
  // Sized for the widest stride in the table, 9001, with a last row of 7680 bytes; smaller strides
  // use the front part.
  auto bgra = RandomBytes(std::size_t{9001} * 1079 + 7680, 3);
  for (const bool extremes : {false, true}) {
    // Changes the shared pixels in place, so the random pass has to come first.
    if (extremes) std::ranges::for_each(bgra, [](auto& b) { b = b < 128 ? 0 : 255; });
    for (const auto& c : cases) {
      // Both frames start with the same fill, so comparing them whole also catches bytes written
      // outside the region.
      std::vector<std::uint8_t> actual(kNv12FrameBytes, kUntouchedSample), expected(kNv12FrameBytes, kUntouchedSample);
      Nv12::FromBgra32Region(bgra, c.stride, c.region, actual);
      ConvertReference(bgra, c.stride, c.region, expected);
      EXPECT_EQ(actual, expected) << c.region.ToString() << " stride " << c.stride << " extremes " << extremes;
    }
  }
}

// For white, (66 + 129 + 25) * 255 + 128 is 56228, which shifted by 8 gives 219, plus 16 makes
// 235. Equal channels cancel in the chroma sums and leave 128.
TEST(Nv12Test, WhiteAndBlackLandOnTheLimitedRangeEnds) {
  struct Case {
    std::uint8_t value;
    std::uint8_t y;
  };
  for (const Case c : {Case{255, 235}, Case{0, 16}}) {
    const std::vector<std::uint8_t> bgra(7680 * 1080, c.value);
    std::vector<std::uint8_t> nv12(kNv12FrameBytes);
    Nv12::FromBgra32Region(bgra, 7680, {0, 0, 2, 2}, nv12);
    EXPECT_EQ(nv12[0], c.y);
    // Row 1, column 1: the opposite corner of the 2x2 region.
    EXPECT_EQ(nv12[1921], c.y);
    EXPECT_EQ(nv12[2'073'600], 128);
    EXPECT_EQ(nv12[2'073'601], 128);
  }
}

// The region spans columns 11 to 14, so its chroma pairs are 5 to 7, at bytes 10 to 15 of the
// chroma row. Pair 5 also covers column 10, whose luma must stay as it was.
TEST(Nv12Test, AnOddLeftEdgeChangesTheChromaButNotTheLumaLeftOfIt) {
  const std::vector<std::uint8_t> bgra(7680 * 1080, 255);
  std::vector<std::uint8_t> nv12(kNv12FrameBytes, 0);
  Nv12::FromBgra32Region(bgra, 7680, {11, 0, 4, 2}, nv12);
  EXPECT_EQ(nv12[10], 0);  // luma left of the region untouched
  EXPECT_EQ(nv12[11], 235);
  EXPECT_EQ(nv12[2'073'600 + 10], 128);  // chroma pair of columns 10 and 11
  // Pair 4, for columns 8 and 9, which the region does not touch.
  EXPECT_EQ(nv12[2'073'600 + 8], 0);
}

TEST(Nv12Test, FromBgra32RegionRefusesShortInputs) {
  const std::vector<std::uint8_t> bgra(7680 * 1080);
  std::vector<std::uint8_t> nv12(kNv12FrameBytes);
  // One byte short of a full image; the 2x2 region would fit, but the size is checked for the
  // whole frame.
  const std::vector<std::uint8_t> shortBgra(7680 * 1080 - 1);
  ExpectArgumentError(
      [&] {
        Nv12::FromBgra32Region(shortBgra, 7680, {0, 0, 2, 2}, nv12);
      },
      "BGRA image is too small.", "bgra");
  ExpectArgumentError(
      [&] {
        // 1920 pixels of 4 bytes need 7680, so this stride is too narrow although the buffer is
        // long enough.
        Nv12::FromBgra32Region(bgra, 7679, {0, 0, 2, 2}, nv12);
      },
      "BGRA image is too small.", "bgra");
  std::vector<std::uint8_t> shortNv12(kNv12FrameBytes - 1, kUntouchedSample);
  ExpectArgumentError(
      [&] {
        Nv12::FromBgra32Region(bgra, 7680, {0, 0, 2, 2}, shortNv12);
      },
      "NV12 frame must be 3110400 bytes.", "nv12");
  // The refusal must come before the first write.
  EXPECT_TRUE(std::all_of(shortNv12.begin(), shortNv12.end(), [](auto b) { return b == kUntouchedSample; }));
}

}  // namespace
}  // namespace pelmorant
