/*
 * Copies, mirrors and fills NV12 frames, whose chroma rows follow the luma rows directly at the
 * same pitch, so one row index can run through both planes. Mirroring goes through one dispatcher
 * that picks a row reverser for an instruction set; the reversers differ in block width, not in
 * the bytes they give. The conversion from BGRA clips a region, walks it one chroma row at a time
 * and leaves the pixel arithmetic to BgraToNv12Rows. Sizes are checked before the pointer work
 * they protect, and the only state kept between calls is the instruction set found once.
 */
#include "model/frames/Nv12.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "model/core/ArgumentError.h"
#include "model/frames/BgraToNv12Rows.h"
#include "model/frames/Nv12Frame.h"
#include "model/frames/Nv12View.h"
#include "platform/core/PixelKernel.h"

#if PELMORANT_HAS_AVX2_VERSION
#include <immintrin.h>
#endif

namespace pelmorant::Nv12 {
namespace {

constexpr int kBgraRowBytes = kNv12Width * 4;

// An 8-byte block with its bytes (Unit 1) or its two-byte U, V pairs (Unit 2) in reverse order.
template <int Unit>
std::uint64_t Reversed(std::uint64_t block) {
  block = __builtin_bswap64(block);
  // The byte swap also turned each pair round, U0 V0 .. U3 V3 into V3 U3 .. V0 U0; swapping the
  // two bytes of every 16-bit half gives U3 V3 .. U0 V0. Without this step U and V would trade
  // places.
  if constexpr (Unit == 2) block = ((block >> 8) & 0x00FF00FF00FF00FFULL) | ((block & 0x00FF00FF00FF00FFULL) << 8);
  return block;
}

std::uint64_t LoadBlock(const std::uint8_t* bytes) {
  std::uint64_t block;
  // Going through memcpy makes the load valid at an address of any alignment.
  std::memcpy(&block, bytes, sizeof block);
  return block;
}

void StoreBlock(std::uint8_t* bytes, std::uint64_t block) { std::memcpy(bytes, &block, sizeof block); }

constexpr int kBlocksPerRow = kNv12Width / 8;

// Row `row` of the frame reversed, block by block from the far end; `source` may be `destination`.
template <int Unit>
void ReverseRow(const std::uint8_t* source, std::uint8_t* destination) {
  // The two ends meet in the middle, so an odd number of blocks would leave the middle one
  // untouched: the width has to be a multiple of 16 here, of 64 in the AVX2 rows and of 128 in the
  // AVX-512 rows.
  for (int i = 0, j = kBlocksPerRow - 1; i < j; ++i, --j) {
    // Both blocks are loaded before either is stored; that is what lets a row be reversed onto
    // itself.
    const std::uint64_t left = LoadBlock(source + 8 * i), right = LoadBlock(source + 8 * j);
    StoreBlock(destination + 8 * i, Reversed<Unit>(right));
    StoreBlock(destination + 8 * j, Reversed<Unit>(left));
  }
}

// Rows [first, end) of the 1620 with `reverse`: luma rows by byte, chroma rows by U, V pair.
template <template <int> typename Reverse>
void MirrorFrameRowsWith(const std::uint8_t* source, std::uint8_t* destination, int first, int end) {
  // The range may cross the planes: [kNv12Height - 2, kNv12Height + 3) gives two luma rows here
  // and three chroma rows in the loop below. A range inside one plane leaves the other loop empty.
  for (int row = first; row < std::min(end, kNv12Height); ++row) {
    Reverse<1>::Row(source + kNv12Pitch * row, destination + kNv12Pitch * row);
  }
  for (int row = std::max(first, kNv12Height); row < end; ++row) {
    Reverse<2>::Row(source + kNv12Pitch * row, destination + kNv12Pitch * row);
  }
}

// Wraps the function template in a class template, since only the latter can be passed as the
// `Reverse` argument of MirrorFrameRowsWith. Each reverser must offer the same static Row.
template <int Unit>
struct ReverseBlocks {
  static void Row(const std::uint8_t* source, std::uint8_t* destination) { ReverseRow<Unit>(source, destination); }
};

#if PELMORANT_HAS_AVX2_VERSION

// The same a vector at a time: bytes (or U, V pairs) reversed within each 128-bit lane by a byte
// shuffle, then the lanes reversed. The AVX-512 forms are the masked ones (every lane), whose plain
// forms trip a false uninitialised-value warning in this compiler's headers.
template <int Unit>
PELMORANT_AVX2_VERSION __m256i LaneOrder() {
  // The indices count within a 128-bit lane, as the byte shuffle cannot reach across lanes, so the
  // same 16 stand twice. For pairs they run 14, 15, 12, 13, which keeps U ahead of V.
  return Unit == 1 ? _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9,
                                      8, 7, 6, 5, 4, 3, 2, 1, 0)
                   : _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 14, 15, 12, 13, 10, 11, 8,
                                      9, 6, 7, 4, 5, 2, 3, 0, 1);
}

template <int Unit>
struct ReverseAvx2 {
  PELMORANT_AVX2_VERSION static __m256i Reversed(__m256i v) {
    // 0x4E selects the 64-bit quarters 2, 3, 0, 1, which swaps the two lanes and leaves the order
    // inside them alone.
    return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, LaneOrder<Unit>()), 0x4E);
  }
  PELMORANT_AVX2_VERSION static void Row(const std::uint8_t* source, std::uint8_t* destination) {
    for (int i = 0, j = kNv12Width / 32 - 1; i < j; ++i, --j) {
      const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 32 * i));
      const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 32 * j));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + 32 * i), Reversed(right));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + 32 * j), Reversed(left));
    }
  }
};

template <int Unit>
struct ReverseAvx512 {
  PELMORANT_AVX512_VERSION static __m512i Reversed(__m512i v) {
    const __m512i order = _mm512_maskz_broadcast_i64x4(0xFF, LaneOrder<Unit>());
    const __m512i reversed = _mm512_shuffle_epi8(v, order);
    // Takes lanes 3, 2, 1, 0. The instruction draws its lower two lanes from the first operand and
    // its upper two from the second, so the same vector is given twice.
    return _mm512_maskz_shuffle_i64x2(0xFF, reversed, reversed, _MM_SHUFFLE(0, 1, 2, 3));
  }
  PELMORANT_AVX512_VERSION static void Row(const std::uint8_t* source, std::uint8_t* destination) {
    for (int i = 0, j = kNv12Width / 64 - 1; i < j; ++i, --j) {
      const __m512i left = _mm512_loadu_si512(source + 64 * i), right = _mm512_loadu_si512(source + 64 * j);
      _mm512_storeu_si512(destination + 64 * i, Reversed(right));
      _mm512_storeu_si512(destination + 64 * j, Reversed(left));
    }
  }
};

#endif

void MirrorFrameRows(InstructionSet set, const std::uint8_t* source, std::uint8_t* destination, int first, int end) {
#if PELMORANT_HAS_AVX2_VERSION
  if (set == InstructionSet::Avx512) return MirrorFrameRowsWith<ReverseAvx512>(source, destination, first, end);
  if (set == InstructionSet::Avx2) return MirrorFrameRowsWith<ReverseAvx2>(source, destination, first, end);
#endif
  // Also the path for every set in a build without the vector versions.
  MirrorFrameRowsWith<ReverseBlocks>(source, destination, first, end);
}

// The best set this processor runs, found once.
InstructionSet BestSet() {
  // The widest set is asked for first, as the first match wins. Initialisation of a local static
  // is thread-safe, so concurrent first calls are fine.
  static const InstructionSet best = Runs(InstructionSet::Avx512) ? InstructionSet::Avx512
                                     : Runs(InstructionSet::Avx2) ? InstructionSet::Avx2
                                                                  : InstructionSet::Baseline;
  return best;
}

}  // namespace

void ValidateDestination(std::span<const std::uint8_t> destination, int destinationPitch) {
  // Checked before the size, so that a zero or negative pitch never reaches the size calculation.
  if (destinationPitch < kNv12Pitch) {
    throw ArgumentError("Pitch must be at least " + std::to_string(kNv12Pitch) + ".", "destinationPitch");
  }
  if (destination.size() < Nv12PlaneBytes(destinationPitch, kNv12Rows)) {
    throw ArgumentError("Destination is too small for one frame at this pitch.", "destination");
  }
}

void CopyFrame(std::span<const std::uint8_t> frame, std::span<std::uint8_t> destination, int destinationPitch) {
  if (frame.size() < kNv12FrameBytes) {
    throw ArgumentError("Frame must be " + std::to_string(kNv12FrameBytes) + " bytes.", "frame");
  }
  ValidateDestination(destination, destinationPitch);
  if (destinationPitch == kNv12Pitch) {
    std::memcpy(destination.data(), frame.data(), kNv12FrameBytes);
    return;
  }
  // With a wider pitch only the kNv12Width picture bytes of each row are written; the padding
  // after them keeps its contents.
  for (int row = 0; row < kNv12Rows; ++row) {
    std::memcpy(destination.data() + std::size_t(destinationPitch) * row, frame.data() + std::size_t{kNv12Pitch} * row,
                kNv12Width);
  }
}

namespace {

void CopyPackedPlane(std::span<const std::uint8_t> plane, int stride, int rows, std::uint8_t* destination) {
  // Each plane brings its own stride, so one may be copied whole and the other row by row.
  if (stride < kNv12Pitch || plane.size() < Nv12PlaneBytes(stride, rows)) {
    throw ArgumentError(
        "Plane needs stride >= " + std::to_string(kNv12Pitch) + " and " + std::to_string(rows) + " rows.", "frame");
  }
  if (stride == kNv12Pitch) {
    std::memcpy(destination, plane.data(), std::size_t{kNv12Pitch} * rows);
    return;
  }
  for (int row = 0; row < rows; ++row) {
    std::memcpy(destination + std::size_t{kNv12Pitch} * row, plane.data() + std::size_t(stride) * row, kNv12Width);
  }
}

}  // namespace

void CopyPacked(const Nv12View& frame, std::span<std::uint8_t> destination) {
  if (destination.size() < kNv12FrameBytes) {
    throw ArgumentError("Destination must be " + std::to_string(kNv12FrameBytes) + " bytes.", "destination");
  }
  CopyPackedPlane(frame.Luma(), frame.LumaStride(), kNv12Height, destination.data());
  // The chroma plane is checked only now, so an error from it leaves the new luma already in
  // `destination`.
  CopyPackedPlane(frame.Chroma(), frame.ChromaStride(), kNv12ChromaHeight, destination.data() + kNv12LumaBytes);
}

void Mirror(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination) {
  Mirror(BestSet(), source, destination);
}

void Mirror(InstructionSet set, std::span<const std::uint8_t> source, std::span<std::uint8_t> destination) {
  // Must come before any row is touched: running instructions the processor lacks would end the
  // program.
  if (!Runs(set)) throw ArgumentError("This processor lacks the instruction set.", "set");
  if (source.size() < kNv12FrameBytes || destination.size() < kNv12FrameBytes) {
    throw ArgumentError("Frames must be " + std::to_string(kNv12FrameBytes) + " bytes.");
  }
  const std::uint8_t* src = source.data();
  std::uint8_t* dst = destination.data();
  // Rows reverse in place, so frames that overlap only in part are first copied over.
  if (src != dst && src < dst + kNv12FrameBytes && dst < src + kNv12FrameBytes) {
    // Otherwise a reversed row could land on source rows not read yet. Identical pointers skip
    // this, since each row then only overwrites itself.
    std::memmove(dst, src, kNv12FrameBytes);
    src = dst;
  }
  MirrorFrameRows(set, src, dst, 0, kNv12Rows);
}

void MirrorRowsInPlace(std::span<std::uint8_t> frame, int firstRow, int rowCount) {
  if (frame.size() < kNv12FrameBytes) {
    throw ArgumentError("Frames must be " + std::to_string(kNv12FrameBytes) + " bytes.");
  }
  // Compared by subtraction because firstRow + rowCount could overflow; rowCount is already known
  // not to be negative there. A count of 0 is accepted and changes nothing.
  if (firstRow < 0 || rowCount < 0 || firstRow > kNv12Rows - rowCount) throw ArgumentOutOfRangeError("rowCount");
  // Rows do not depend on each other, so a frame can be mirrored in several calls over separate
  // ranges; a row covered twice is back as it was.
  MirrorFrameRows(BestSet(), frame.data(), frame.data(), firstRow, firstRow + rowCount);
}

void FromBgra32Region(std::span<const std::uint8_t> bgra, int bgraStride, const PixelRect& region,
                      std::span<std::uint8_t> nv12) {
  // The last row needs only its pixels, not a full stride.
  if (bgraStride < kBgraRowBytes ||
      bgra.size() < std::size_t(bgraStride) * (kNv12Height - 1) + std::size_t{kBgraRowBytes}) {
    throw ArgumentError("BGRA image is too small.", "bgra");
  }
  if (nv12.size() < kNv12FrameBytes) {
    throw ArgumentError("NV12 frame must be " + std::to_string(kNv12FrameBytes) + " bytes.", "nv12");
  }
  // 64-bit edges: a huge width or height must not wrap around.
  const int x0 = std::max(region.X, 0);
  const int y0 = std::max(region.Y, 0);
  const int x1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{region.X} + region.Width, kNv12Width));
  const int y1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{region.Y} + region.Height, kNv12Height));
  // A region wholly outside the picture ends here, with the frame unchanged.
  if (x0 >= x1 || y0 >= y1) return;

  // Two picture rows at a time: by RowPair, which stores past the cache, where the region covers
  // whole blocks of both; else their luma, then the chroma row they share while they are still in cache.
  const std::uint8_t* pixels = bgra.data();
  std::uint8_t* frame = nv12.data();
  // Rounded outwards to whole 2x2 blocks: x0 = 3, x1 = 6 gives c0 = 1, c1 = 3, so chroma is
  // averaged from pixels 2 to 5 while luma is written for 3 to 5. The BGRA image must therefore be
  // valid just outside the region too.
  const int c0 = x0 / 2, c1 = (x1 + 1) / 2;
  for (int chromaRow = y0 / 2; chromaRow < (y1 + 1) / 2; ++chromaRow) {
    // One chroma step is two BGRA pixels, 8 bytes, in the picture, and 2 bytes in either NV12
    // plane.
    const std::uint8_t* top = pixels + std::size_t(bgraStride) * (2 * chromaRow) + 8 * c0;
    std::uint8_t* luma = frame + std::size_t{kNv12Pitch} * (2 * chromaRow) + 2 * c0;
    std::uint8_t* chroma = frame + kNv12LumaBytes + std::size_t{kNv12Pitch} * chromaRow + 2 * c0;
    // For y0 = 5, y1 = 8, chroma row 2 (picture rows 4 and 5) fails this test and writes luma for
    // row 5 alone, while chroma row 3 (rows 6 and 7) passes.
    if (x0 % 2 == 0 && x1 % 2 == 0 && 2 * chromaRow >= y0 && 2 * chromaRow + 2 <= y1) {
      // No colour space is given here or in the calls below, so all use the BT.601 default; they
      // must agree, or edge rows would differ in colour from the rest.
      BgraToNv12Rows::RowPair({top, top + bgraStride, luma, luma + kNv12Pitch, chroma}, c1 - c0);
      continue;
    }
    for (int row = std::max(2 * chromaRow, y0); row < std::min(2 * chromaRow + 2, y1); ++row) {
      BgraToNv12Rows::Luma(pixels + std::size_t(bgraStride) * row + 4 * x0, frame + std::size_t{kNv12Pitch} * row + x0,
                           x1 - x0);
    }
    BgraToNv12Rows::Chroma(top, top + bgraStride, chroma, c1 - c0);
  }
}

}  // namespace pelmorant::Nv12
