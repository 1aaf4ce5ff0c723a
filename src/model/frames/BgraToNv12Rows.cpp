#include "model/frames/BgraToNv12Rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "model/core/ArgumentError.h"

#if PELMORANT_HAS_AVX2_VERSION
#include <immintrin.h>
#endif

namespace pelmorant::BgraToNv12Rows {
namespace {

std::uint32_t LoadPixel(const std::uint8_t* bytes) {
  std::uint32_t pixel;
  std::memcpy(&pixel, bytes, sizeof pixel);
  return pixel;
}

// One row of a coefficient set: the weights of red, green and blue.
int Weigh(const ColourWeights& w, int r, int g, int b) { return w.Red * r + w.Green * g + w.Blue * b; }

// Pixels are read as little-endian words: blue in the low byte, then green, red, alpha.
void LumaScalar(const ColourMatrix& m, const std::uint8_t* __restrict bgra, std::uint8_t* __restrict luma, int count) {
  for (int c = 0; c < count; ++c) {
    const std::uint32_t pixel = LoadPixel(bgra + 4 * c);
    const int b = pixel & 0xFF, g = (pixel >> 8) & 0xFF, r = (pixel >> 16) & 0xFF;
    luma[c] = static_cast<std::uint8_t>(((Weigh(m.Y, r, g, b) + 128) >> 8) + 16);
  }
}

// Blue and red of the four pixels are summed side by side in the two halves of one word.
void ChromaScalar(const ColourMatrix& m, const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom,
                  std::uint8_t* __restrict chroma, int count) {
  constexpr std::uint32_t kLowBytes = 0x00FF00FF;
  for (int c = 0; c < count; ++c) {
    const std::uint32_t p0 = LoadPixel(top + 8 * c), p1 = LoadPixel(top + 8 * c + 4);
    const std::uint32_t p2 = LoadPixel(bottom + 8 * c), p3 = LoadPixel(bottom + 8 * c + 4);
    const std::uint32_t blueRed = (p0 & kLowBytes) + (p1 & kLowBytes) + (p2 & kLowBytes) + (p3 & kLowBytes);
    const std::uint32_t green = ((p0 >> 8) & 0xFF) + ((p1 >> 8) & 0xFF) + ((p2 >> 8) & 0xFF) + ((p3 >> 8) & 0xFF);
    const int b = static_cast<int>(((blueRed & 0xFFFF) + 2) >> 2);
    const int r = static_cast<int>(((blueRed >> 16) + 2) >> 2);
    const int g = static_cast<int>((green + 2) >> 2);
    chroma[2 * c] = static_cast<std::uint8_t>(std::clamp(((Weigh(m.U, r, g, b) + 128) >> 8) + 128, 0, 255));
    chroma[2 * c + 1] = static_cast<std::uint8_t>(std::clamp(((Weigh(m.V, r, g, b) + 128) >> 8) + 128, 0, 255));
  }
}

void RowPairScalar(const ColourMatrix& m, const RowPairAt& at, int blocks) {
  LumaScalar(m, at.Top, at.LumaTop, 2 * blocks);
  LumaScalar(m, at.Bottom, at.LumaBottom, 2 * blocks);
  ChromaScalar(m, at.Top, at.Bottom, at.Chroma, blocks);
}

#if PELMORANT_HAS_AVX2_VERSION

// The vector rows work in 16- and 32-bit lanes; no sum below leaves its lane's range, so the
// bytes equal the scalar formulas:
// - luma: maddubs multiplies unsigned coefficient bytes by signed colour bytes (taken less 128)
//   and gives wB B + wG G and wR R of each pixel in two 16-bit lanes, summed in pairs; both sets' weights sum to
//   220, so their sum is Y' - 28,160 (Y' = wR R + wG G + wB B, 28,160 = 110 x 256), within
//   -28,160..27,973.
// - chroma: the bytes of each colour of a pixel pair are put side by side and summed by maddubs
//   with ones, per row; mulhrs by 8,192 turns the sum s of four into ((s >> 1) + 1) >> 1, which
//   is (s + 2) >> 2, the mean. The means packed into bytes give U' and V' as sums of maddubs
//   pairs; both sets' chroma weights are signed bytes summing to 0 with 112 the largest, so
//   each pair and each sum stays within -28,560..28,560.
// - mulhrs by 128 computes (((x x 128) >> 14) + 1) >> 1, that is (x + 128) >> 8 without
//   overflow; for luma that is the result less 126, for chroma less 128, both within -112..112,
//   so they pack exactly into signed bytes before the 126 or 128 is added back.
// Packing works per 128-bit lane, so the results come out with their 4-byte groups interleaved
// and are put back in order by one permutation as they are stored; the AVX2 row pairs instead
// load their pixels spread over the lanes so that the results come out in order (see Pixels32).
//
// The luma rows and the row pairs ask for the pixels kFetchAhead bytes ahead while they work: the
// processor's own prefetching falls behind a loop that spends this long on each cache line. The
// lines come into the second-level cache, which holds the two rows' lines in flight without
// pushing out the first-level cache's. Near a row's end the lines asked for are those of the next row.
// For the camera's rows (7,680 bytes) 12 KB is 1.6 rows ahead: each row pair then asks for the
// lines of its own bottom row and of the next pair's top row long before they are read. From
// memory that measured 9 % faster than 8 KB (whose top-row requests fall only a few rounds ahead
// in the bottom row) and than exactly two rows; 10 to 20 KB measured alike.

constexpr std::uintptr_t kFetchAhead = 12288;

// Where a row of `count` output bytes in vectors of `vectorBytes` starts its rounds: 0, or when it
// streams and `out` is not aligned, its first aligned byte (even, for U, V pairs). The row then
// stores its first vector the ordinary way, to cover the bytes before that one.
inline int AlignedStart(const std::uint8_t* out, int count, bool stream, int vectorBytes) {
  const int head = int((vectorBytes - reinterpret_cast<std::uintptr_t>(out) % vectorBytes) % vectorBytes) & ~1;
  return stream && head + vectorBytes <= count ? head : 0;
}

// Asks for the `lines` cache lines that start kFetchAhead bytes after `bytes`. Prefetching never
// faults, so the lines may lie past the picture's end; the address is formed as a number for that reason.
PELMORANT_AVX2_VERSION inline void FetchAhead(const std::uint8_t* bytes, int lines) {
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(bytes) + kFetchAhead;
  for (int line = 0; line < lines; ++line)
    _mm_prefetch(reinterpret_cast<const char*>(address + 64 * line), _MM_HINT_T1);
}

// A row of weights as the bytes B, G, R, 0 of one 32-bit lane, for maddubs.
constexpr int PackedWeights(const ColourWeights& w) {
  return (w.Blue & 0xFF) | (w.Green & 0xFF) << 8 | (w.Red & 0xFF) << 16;
}
// Per 16 bytes: the colours of two pixels side by side, then U0 U1 U2 U3 V0 V1 V2 V3 as pairs.
constexpr char kPairBytes[16] = {0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15};

namespace avx2 {

PELMORANT_AVX2_VERSION inline __m256i Load(const std::uint8_t* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

// The 16 bytes at `bytes` in both 128-bit lanes.
PELMORANT_AVX2_VERSION inline __m256i LoadTwice(const std::uint8_t* bytes) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}

PELMORANT_AVX2_VERSION inline __m256i PairPattern() {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kPairBytes)));
}

PELMORANT_AVX2_VERSION inline void Store(std::uint8_t* bytes, __m256i value) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), value);
}

// Dword order 0, 4, 1, 5, 2, 6, 3, 7: the first halves of both lanes, then the second ones.
PELMORANT_AVX2_VERSION inline void StoreOrdered(std::uint8_t* bytes, __m256i value) {
  Store(bytes, _mm256_permutevar8x32_epi32(value, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
}

// 32 pixels of a row in four vectors. Packing works per 128-bit lane, so the results of four
// vectors loaded one after the other come out with their 4-byte groups interleaved, and
// StoreOrdered puts them back in order. Spread out instead (vector k holding pixels 4k..4k+3 in
// its low lane and 16+4k..19+4k in its high lane), they come out in order and are stored as
// they are: that costs a load into both lanes and a blend a vector, less than the permutations
// where one load serves the luma and the chroma of a row pair.
struct Pixels32 {
  __m256i Part[4];
};

PELMORANT_AVX2_VERSION inline Pixels32 LoadInRow(const std::uint8_t* bgra) {
  return {{Load(bgra), Load(bgra + 32), Load(bgra + 64), Load(bgra + 96)}};
}

// The high lanes come from loads into both lanes, which the processor serves without a shuffle.
PELMORANT_AVX2_VERSION inline Pixels32 LoadSpread(const std::uint8_t* bgra) {
  return {{_mm256_blend_epi32(Load(bgra), LoadTwice(bgra + 64), 0xF0),
           _mm256_blend_epi32(LoadTwice(bgra + 16), Load(bgra + 64), 0xF0),
           _mm256_blend_epi32(Load(bgra + 32), LoadTwice(bgra + 96), 0xF0),
           _mm256_blend_epi32(LoadTwice(bgra + 48), Load(bgra + 96), 0xF0)}};
}

// The sums of adjacent 16-bit lanes of `a` and `b`, each within the 16-bit range, ordered as
// hadd orders them: per 128-bit lane a's sums, then b's. madd with ones and a pack are cheaper
// than hadd on the processors that run these rows.
PELMORANT_AVX2_VERSION inline __m256i PairSums(__m256i a, __m256i b) {
  const __m256i ones = _mm256_set1_epi16(1);
  return _mm256_packs_epi32(_mm256_madd_epi16(a, ones), _mm256_madd_epi16(b, ones));
}

PELMORANT_AVX2_VERSION inline __m256i RoundedShift8(__m256i x) {
  return _mm256_mulhrs_epi16(x, _mm256_set1_epi16(128));
}

PELMORANT_AVX2_VERSION inline __m256i LumaTerms8(int weights, __m256i bgra) {
  const __m256i colours = _mm256_xor_si256(bgra, _mm256_set1_epi8(-128));
  return _mm256_maddubs_epi16(_mm256_set1_epi32(weights), colours);
}

// The luma less 126 of the pixels of two vectors, in their order per lane.
PELMORANT_AVX2_VERSION inline __m256i Luma16(int weights, __m256i a, __m256i b) {
  return RoundedShift8(PairSums(LumaTerms8(weights, a), LumaTerms8(weights, b)));
}

// The B, G, R, A means of the blocks of the pixels of a top and a bottom vector in 16-bit lanes.
PELMORANT_AVX2_VERSION inline __m256i Means4(__m256i top, __m256i bottom) {
  const __m256i ones = _mm256_set1_epi8(1);
  const __m256i topSums = _mm256_maddubs_epi16(_mm256_shuffle_epi8(top, PairPattern()), ones);
  const __m256i bottomSums = _mm256_maddubs_epi16(_mm256_shuffle_epi8(bottom, PairPattern()), ones);
  return _mm256_mulhrs_epi16(_mm256_add_epi16(topSums, bottomSums), _mm256_set1_epi16(8192));
}

// The means of 16 blocks (32 pixels of each row) as B, G, R, A bytes, in the order of the pixels'
// lanes: Half[0] those of vectors 0 and 1 of each row, Half[1] those of vectors 2 and 3.
struct Means16 {
  __m256i Half[2];
};

PELMORANT_AVX2_VERSION inline Means16 MeansOf(const Pixels32& top, const Pixels32& bottom) {
  return {{_mm256_packus_epi16(Means4(top.Part[0], bottom.Part[0]), Means4(top.Part[1], bottom.Part[1])),
           _mm256_packus_epi16(Means4(top.Part[2], bottom.Part[2]), Means4(top.Part[3], bottom.Part[3]))}};
}

// U and V less 128 of the blocks of one half; per 128-bit lane their U, then their V.
PELMORANT_AVX2_VERSION inline __m256i Chroma8(int uWeights, int vWeights, __m256i means) {
  return RoundedShift8(PairSums(_mm256_maddubs_epi16(means, _mm256_set1_epi32(uWeights)),
                                _mm256_maddubs_epi16(means, _mm256_set1_epi32(vWeights))));
}

// The luma of 32 pixels and the U, V pairs of 16 blocks (32 pixels of each row), in the order of
// the pixels' lanes (see Pixels32).
PELMORANT_AVX2_VERSION inline __m256i LumaVector(int weights, const Pixels32& row) {
  const __m256i low =
      _mm256_packs_epi16(Luma16(weights, row.Part[0], row.Part[1]), Luma16(weights, row.Part[2], row.Part[3]));
  return _mm256_add_epi8(low, _mm256_set1_epi8(126));
}

PELMORANT_AVX2_VERSION inline __m256i ChromaVector(int u, int v, const Means16& means) {
  const __m256i low = _mm256_packs_epi16(Chroma8(u, v, means.Half[0]), Chroma8(u, v, means.Half[1]));
  return _mm256_shuffle_epi8(_mm256_xor_si256(low, _mm256_set1_epi8(-128)), PairPattern());
}

// A row of luma, and one of U, V pairs (`count` blocks).
PELMORANT_AVX2_VERSION void LumaRow(const ColourMatrix& m, const std::uint8_t* __restrict bgra,
                                    std::uint8_t* __restrict luma, int count) {
  const int weights = PackedWeights(m.Y);
  int c = 0;
  for (; c + 32 <= count; c += 32) {
    FetchAhead(bgra + 4 * c, 2);
    StoreOrdered(luma + c, LumaVector(weights, LoadInRow(bgra + 4 * c)));
  }
  LumaScalar(m, bgra + 4 * c, luma + c, count - c);
}

PELMORANT_AVX2_VERSION void ChromaRow(const ColourMatrix& m, const std::uint8_t* __restrict top,
                                      const std::uint8_t* __restrict bottom, std::uint8_t* __restrict chroma,
                                      int count) {
  const int u = PackedWeights(m.U), v = PackedWeights(m.V);
  int at = 0;
  for (; at + 32 <= 2 * count; at += 32) {
    StoreOrdered(chroma + at, ChromaVector(u, v, MeansOf(LoadInRow(top + 4 * at), LoadInRow(bottom + 4 * at))));
  }
  ChromaScalar(m, top + 4 * at, bottom + 4 * at, chroma + at, count - at / 2);
}

// A row pair in one sweep, 32 pixels of both rows a round: their pixels are loaded once for both
// luma vectors and the chroma one, and the two rows stream in side by side. The output is stored
// into the cache: on the processors these rows serve, streaming stores past it measured slower
// than reading the lines first, for frames in cache and from memory alike.
//
// The chroma of a round is finished in the next one: a round computes its blocks' means, and the
// U and V of the round before from the means it kept. The chroma's chain of dependent steps is
// about twice the luma's; split so, the processor has the first half of each round's chain done by
// the time it reaches the second, instead of holding many steps that wait on each other.
PELMORANT_AVX2_VERSION void RowPairSweep(const ColourMatrix& m, const RowPairAt& rows, int blocks) {
  const int y = PackedWeights(m.Y), u = PackedWeights(m.U), v = PackedWeights(m.V);
  const int count = 2 * blocks;
  // A copy the stores cannot alias, so that the rounds keep the addresses in registers instead of
  // reading them again after every store, with every load and store of a round waiting on them.
  const RowPairAt at = rows;
  int c = 0;
  if (count >= 32) {
    Pixels32 top = LoadSpread(at.Top), bottom = LoadSpread(at.Bottom);
    Means16 means = MeansOf(top, bottom);
    Store(at.LumaTop, LumaVector(y, top));
    Store(at.LumaBottom, LumaVector(y, bottom));
    for (c = 32; c + 32 <= count; c += 32) {
      FetchAhead(at.Top + 4 * c, 2);
      FetchAhead(at.Bottom + 4 * c, 2);
      top = LoadSpread(at.Top + 4 * c);
      bottom = LoadSpread(at.Bottom + 4 * c);
      const Means16 next = MeansOf(top, bottom);
      Store(at.Chroma + c - 32, ChromaVector(u, v, means));
      Store(at.LumaTop + c, LumaVector(y, top));
      Store(at.LumaBottom + c, LumaVector(y, bottom));
      means = next;
    }
    Store(at.Chroma + c - 32, ChromaVector(u, v, means));
  }
  LumaScalar(m, at.Top + 4 * c, at.LumaTop + c, count - c);
  LumaScalar(m, at.Bottom + 4 * c, at.LumaBottom + c, count - c);
  ChromaScalar(m, at.Top + 4 * c, at.Bottom + 4 * c, at.Chroma + c, (count - c) / 2);
}

}  // namespace avx2

// The same rows twice as wide. AVX-512 has no hadd, so pairs of 16-bit lanes are summed into
// 32-bit lanes by madd with ones and packed back.
namespace avx512 {

// Every lane: the masked forms of two intrinsics, whose plain forms trip a false
// uninitialised-value warning in this compiler's headers.
constexpr __mmask16 kAll = 0xFFFF;

PELMORANT_AVX512_VERSION __m512i Load(const std::uint8_t* bytes) { return _mm512_loadu_si512(bytes); }

PELMORANT_AVX512_VERSION __m512i PairPattern() {
  return _mm512_maskz_broadcast_i32x4(kAll, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPairBytes)));
}

// Dword order 0, 4, 8, 12, 1, 5, 9, 13, ...: the first quarters of the four lanes, then the second ones.
PELMORANT_AVX512_VERSION __m512i Ordered(__m512i value) {
  const __m512i order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  return _mm512_maskz_permutexvar_epi32(kAll, order, value);
}

PELMORANT_AVX512_VERSION void Store(std::uint8_t* bytes, __m512i value) { _mm512_storeu_si512(bytes, Ordered(value)); }

// Store, past the cache when `stream` and `bytes` is aligned (see RowPair).
PELMORANT_AVX512_VERSION void Put(std::uint8_t* bytes, __m512i value, bool stream) {
  if (stream && reinterpret_cast<std::uintptr_t>(bytes) % 64 == 0) {
    _mm512_stream_si512(reinterpret_cast<__m512i*>(bytes), Ordered(value));
  } else {
    Store(bytes, value);
  }
}

PELMORANT_AVX512_VERSION __m512i RoundedShift8(__m512i x) { return _mm512_mulhrs_epi16(x, _mm512_set1_epi16(128)); }

PELMORANT_AVX512_VERSION __m512i PairSums(__m512i a, __m512i b) {
  const __m512i ones = _mm512_set1_epi16(1);
  return _mm512_packs_epi32(_mm512_madd_epi16(a, ones), _mm512_madd_epi16(b, ones));
}

PELMORANT_AVX512_VERSION __m512i LumaTerms16(int weights, const std::uint8_t* bgra) {
  const __m512i colours = _mm512_xor_si512(Load(bgra), _mm512_set1_epi8(-128));
  return _mm512_maddubs_epi16(_mm512_set1_epi32(weights), colours);
}

PELMORANT_AVX512_VERSION __m512i Luma32(int weights, const std::uint8_t* bgra) {
  return RoundedShift8(PairSums(LumaTerms16(weights, bgra), LumaTerms16(weights, bgra + 64)));
}

PELMORANT_AVX512_VERSION __m512i Means8(const std::uint8_t* top, const std::uint8_t* bottom) {
  const __m512i ones = _mm512_set1_epi8(1);
  const __m512i topSums = _mm512_maddubs_epi16(_mm512_shuffle_epi8(Load(top), PairPattern()), ones);
  const __m512i bottomSums = _mm512_maddubs_epi16(_mm512_shuffle_epi8(Load(bottom), PairPattern()), ones);
  return _mm512_mulhrs_epi16(_mm512_add_epi16(topSums, bottomSums), _mm512_set1_epi16(8192));
}

PELMORANT_AVX512_VERSION __m512i Chroma16(int uWeights, int vWeights, const std::uint8_t* top,
                                          const std::uint8_t* bottom) {
  const __m512i means = _mm512_packus_epi16(Means8(top, bottom), Means8(top + 64, bottom + 64));
  return RoundedShift8(PairSums(_mm512_maddubs_epi16(means, _mm512_set1_epi32(uWeights)),
                                _mm512_maddubs_epi16(means, _mm512_set1_epi32(vWeights))));
}

// The luma of 64 pixels and the U, V pairs of 32 blocks (64 pixels of each row), as Store takes them.
PELMORANT_AVX512_VERSION __m512i LumaVector(int weights, const std::uint8_t* bgra) {
  const __m512i low = _mm512_packs_epi16(Luma32(weights, bgra), Luma32(weights, bgra + 128));
  return _mm512_add_epi8(low, _mm512_set1_epi8(126));
}

PELMORANT_AVX512_VERSION __m512i ChromaVector(int u, int v, const std::uint8_t* top, const std::uint8_t* bottom) {
  const __m512i low = _mm512_packs_epi16(Chroma16(u, v, top, bottom), Chroma16(u, v, top + 128, bottom + 128));
  return _mm512_shuffle_epi8(_mm512_xor_si512(low, _mm512_set1_epi8(-128)), PairPattern());
}

// A row of luma, and one of U, V pairs (`count` blocks), stored past the cache when `stream`.
PELMORANT_AVX512_VERSION void LumaRow(const ColourMatrix& m, const std::uint8_t* __restrict bgra,
                                      std::uint8_t* __restrict luma, int count, bool stream = false) {
  const int weights = PackedWeights(m.Y);
  int c = AlignedStart(luma, count, stream, 64);
  if (c > 0) Store(luma, LumaVector(weights, bgra));
  for (; c + 64 <= count; c += 64) {
    FetchAhead(bgra + 4 * c, 4);
    Put(luma + c, LumaVector(weights, bgra + 4 * c), stream);
  }
  LumaScalar(m, bgra + 4 * c, luma + c, count - c);
}

PELMORANT_AVX512_VERSION void ChromaRow(const ColourMatrix& m, const std::uint8_t* __restrict top,
                                        const std::uint8_t* __restrict bottom, std::uint8_t* __restrict chroma,
                                        int count, bool stream = false) {
  const int u = PackedWeights(m.U), v = PackedWeights(m.V);
  int at = AlignedStart(chroma, 2 * count, stream, 64);
  if (at > 0) Store(chroma, ChromaVector(u, v, top, bottom));
  for (; at + 64 <= 2 * count; at += 64) Put(chroma + at, ChromaVector(u, v, top + 4 * at, bottom + 4 * at), stream);
  ChromaScalar(m, top + 4 * at, bottom + 4 * at, chroma + at, count - at / 2);
}

}  // namespace avx512

// The loader's choice among the versions above.
// The rows of one instruction set.
struct Avx512Rows {
  static constexpr auto Luma = avx512::LumaRow;
  static constexpr auto Chroma = avx512::ChromaRow;
};

// Both rows of a RowPair, streamed, then a fence, so that the frame is complete for any thread
// that reads it next.
template <typename Rows>
void StreamedRowPair(const ColourMatrix& m, const RowPairAt& at, int blocks) {
  Rows::Luma(m, at.Top, at.LumaTop, 2 * blocks, true);
  Rows::Luma(m, at.Bottom, at.LumaBottom, 2 * blocks, true);
  Rows::Chroma(m, at.Top, at.Bottom, at.Chroma, blocks, true);
  _mm_sfence();
}

PELMORANT_AVX512_VERSION void BestLumaRow(const ColourMatrix& m, const std::uint8_t* bgra, std::uint8_t* luma,
                                          int count) {
  avx512::LumaRow(m, bgra, luma, count);
}

PELMORANT_AVX512_VERSION void BestChromaRow(const ColourMatrix& m, const std::uint8_t* top, const std::uint8_t* bottom,
                                            std::uint8_t* chroma, int count) {
  avx512::ChromaRow(m, top, bottom, chroma, count);
}

PELMORANT_AVX2_VERSION void BestLumaRow(const ColourMatrix& m, const std::uint8_t* bgra, std::uint8_t* luma,
                                        int count) {
  avx2::LumaRow(m, bgra, luma, count);
}

PELMORANT_AVX2_VERSION void BestChromaRow(const ColourMatrix& m, const std::uint8_t* top, const std::uint8_t* bottom,
                                          std::uint8_t* chroma, int count) {
  avx2::ChromaRow(m, top, bottom, chroma, count);
}

PELMORANT_AVX512_VERSION void BestRowPair(const ColourMatrix& m, const RowPairAt& at, int blocks) {
  StreamedRowPair<Avx512Rows>(m, at, blocks);
}

PELMORANT_AVX2_VERSION void BestRowPair(const ColourMatrix& m, const RowPairAt& at, int blocks) {
  avx2::RowPairSweep(m, at, blocks);
}

#endif

PELMORANT_BASELINE_VERSION void BestRowPair(const ColourMatrix& m, const RowPairAt& at, int blocks) {
  RowPairScalar(m, at, blocks);
}

PELMORANT_BASELINE_VERSION void BestLumaRow(const ColourMatrix& m, const std::uint8_t* bgra, std::uint8_t* luma,
                                            int count) {
  LumaScalar(m, bgra, luma, count);
}

PELMORANT_BASELINE_VERSION void BestChromaRow(const ColourMatrix& m, const std::uint8_t* top,
                                              const std::uint8_t* bottom, std::uint8_t* chroma, int count) {
  ChromaScalar(m, top, bottom, chroma, count);
}

}  // namespace

const ColourMatrix& MatrixOf(ColourSpace space) { return space == ColourSpace::Bt709 ? kBt709 : kBt601; }

void Luma(const std::uint8_t* bgra, std::uint8_t* luma, int count, ColourSpace space) {
  BestLumaRow(MatrixOf(space), bgra, luma, count);
}

void Chroma(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* chroma, int count, ColourSpace space) {
  BestChromaRow(MatrixOf(space), top, bottom, chroma, count);
}

void Luma(InstructionSet set, const std::uint8_t* bgra, std::uint8_t* luma, int count, ColourSpace space) {
  if (!Runs(set)) throw ArgumentError("This processor lacks the instruction set.", "set");
  const ColourMatrix& m = MatrixOf(space);
#if PELMORANT_HAS_AVX2_VERSION
  if (set == InstructionSet::Avx2) return avx2::LumaRow(m, bgra, luma, count);
  if (set == InstructionSet::Avx512) return avx512::LumaRow(m, bgra, luma, count);
#endif
  LumaScalar(m, bgra, luma, count);
}

void Chroma(InstructionSet set, const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* chroma, int count,
            ColourSpace space) {
  if (!Runs(set)) throw ArgumentError("This processor lacks the instruction set.", "set");
  const ColourMatrix& m = MatrixOf(space);
#if PELMORANT_HAS_AVX2_VERSION
  if (set == InstructionSet::Avx2) return avx2::ChromaRow(m, top, bottom, chroma, count);
  if (set == InstructionSet::Avx512) return avx512::ChromaRow(m, top, bottom, chroma, count);
#endif
  ChromaScalar(m, top, bottom, chroma, count);
}

void RowPair(const RowPairAt& at, int blocks, ColourSpace space) { BestRowPair(MatrixOf(space), at, blocks); }

void RowPair(InstructionSet set, const RowPairAt& at, int blocks, ColourSpace space) {
  if (!Runs(set)) throw ArgumentError("This processor lacks the instruction set.", "set");
  const ColourMatrix& m = MatrixOf(space);
#if PELMORANT_HAS_AVX2_VERSION
  if (set == InstructionSet::Avx2) return avx2::RowPairSweep(m, at, blocks);
  if (set == InstructionSet::Avx512) return StreamedRowPair<Avx512Rows>(m, at, blocks);
#endif
  RowPairScalar(m, at, blocks);
}

}  // namespace pelmorant::BgraToNv12Rows
