/*
 * Times the routines that copy, mirror, convert, blend, blur and scale NV12 frames. Each benchmark
 * hands RunOverSets a regime, the bytes one set of buffers takes, the bytes of the memcpy to
 * compare with, a function that makes a set and one that works on it. The memcpy size stays one
 * frame throughout, even where a routine reads more or touches less, so the ratios can be compared
 * with each other. RegimeOf is told which argument holds "cold" where other arguments come before
 * it.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchUtil.h"
#include "model/frames/BgraToNv12Rows.h"
#include "model/frames/Nv12.h"
#include "model/frames/Nv12Blend.h"
#include "model/frames/Nv12Blur.h"
#include "model/frames/Nv12Cropper.h"
#include "model/frames/Nv12Frame.h"
#include "platform/core/PixelKernel.h"

#if PELMORANT_HAS_AVX2_VERSION
#include <immintrin.h>
#endif

namespace {

using pelmorant::kNv12FrameBytes;
using pelmorant::bench::RegimeOf;
using pelmorant::bench::RunOverSets;
using Bytes = std::vector<std::uint8_t>;

// Fills a buffer with repeatable bytes that wrap at 256. Without i / 4099 an odd step would repeat
// exactly every 256 bytes; with it the sequence slips by one every 4,099 bytes. For step 3, byte
// 4098 is 6 and byte 4099 is 10, not 9.
Bytes Pattern(std::size_t bytes, unsigned step) {
  Bytes data(bytes);
  for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<std::uint8_t>(i * step + i / 4099);
  return data;
}

// An input and an output buffer.
struct InOut {
  Bytes In, Out;
};

// Each routine's cost is compared with a memcpy of one NV12 frame (3,110,400 bytes).

void BM_Nv12CopyFrame(benchmark::State& state) {
  // The pitch is the output's only: at 2048 each row has 128 bytes beyond its 1920 of picture, so
  // the output buffer is sized from the pitch while the input stays one packed frame.
  const int pitch = static_cast<int>(state.range(0));
  const std::size_t outBytes = pelmorant::Nv12PlaneBytes(pitch, pelmorant::kNv12Rows);
  RunOverSets(
      state, RegimeOf(state, 1), kNv12FrameBytes + outBytes, kNv12FrameBytes,
      [&] {
        return InOut{Pattern(kNv12FrameBytes, 3), Bytes(outBytes)};
      },
      [&](InOut& set) { pelmorant::Nv12::CopyFrame(set.In, set.Out, pitch); });
}
BENCHMARK(BM_Nv12CopyFrame)->ArgNames({"pitch", "cold"})->ArgsProduct({{1920, 2048}, {0, 1}});

void BM_Nv12Mirror(benchmark::State& state) {
  RunOverSets(
      state, RegimeOf(state), 2 * kNv12FrameBytes, kNv12FrameBytes,
      [] {
        return InOut{Pattern(kNv12FrameBytes, 5), Bytes(kNv12FrameBytes)};
      },
      [](InOut& set) { pelmorant::Nv12::Mirror(set.In, set.Out); });
}
BENCHMARK(BM_Nv12Mirror)->Apply(pelmorant::bench::HotAndCold);

// The whole 1920x1080 BGRA picture (8,294,400 bytes read) into one frame.
constexpr std::size_t kBgraRowBytes = 7680;
constexpr std::size_t kBgraBytes = kBgraRowBytes * 1080;

void BM_Nv12FromBgra32(benchmark::State& state) {
  RunOverSets(
      state, RegimeOf(state), kBgraBytes + kNv12FrameBytes, kNv12FrameBytes,
      [] {
        return InOut{Pattern(kBgraBytes, 7), Bytes(kNv12FrameBytes)};
      },
      [](InOut& set) {
        pelmorant::Nv12::FromBgra32Region(set.In, 7680, {0, 0, 1920, 1080}, set.Out);
      });
}
BENCHMARK(BM_Nv12FromBgra32)->Apply(pelmorant::bench::HotAndCold);

// The floor under BM_Nv12FromBgra32: its memory traffic alone, in AVX2 as the conversion runs and
// in the order it goes. Each row pair's two BGRA rows are read (four vectors or-ed side by side,
// so the reads do not wait on each other) and its three NV12 rows written.
#if PELMORANT_HAS_AVX2_VERSION
PELMORANT_AVX2_VERSION inline __m256i Load(const std::uint8_t* at) {
  // An unaligned load, because the buffers are byte vectors, which promise no 32-byte alignment.
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The 128 bytes at `at` or-ed into one vector.
PELMORANT_AVX2_VERSION inline __m256i Or4(const std::uint8_t* at) {
  return _mm256_or_si256(_mm256_or_si256(Load(at), Load(at + 32)), _mm256_or_si256(Load(at + 64), Load(at + 96)));
}

// Writes bytes that make no real picture; only the amount and order of the traffic matter. A row
// pair reads 2 x 7,680 bytes and writes 3 x 1,920. Both buffers must hold a full 1920x1080
// picture, as nothing is checked here.
PELMORANT_AVX2_VERSION void ReadRowPairsWriteNv12(const std::uint8_t* bgra, std::uint8_t* nv12) {
  std::uint8_t* chroma = nv12 + 1920 * 1080;
  for (std::size_t y = 0; y < 1080; y += 2) {
    const std::uint8_t* top = bgra + kBgraRowBytes * y;
    const std::uint8_t* bottom = top + kBgraRowBytes;
    // 32 pixels are 128 BGRA bytes, one Or4, and 32 luma bytes, one store. 1920 / 32 = 60 exactly,
    // so no row leaves a remainder.
    for (std::size_t x = 0; x < 1920; x += 32) {
      const __m256i topBytes = Or4(top + 4 * x), bottomBytes = Or4(bottom + 4 * x);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(nv12 + 1920 * y + x), topBytes);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(nv12 + 1920 * (y + 1) + x), bottomBytes);
      // One chroma row serves two picture rows, hence y / 2: rows 2 and 3 write the chroma row at
      // offset 1920.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(chroma + 1920 * (y / 2) + x),
                          _mm256_xor_si256(topBytes, bottomBytes));
    }
  }
}
#endif

void BM_Nv12FromBgra32TrafficAlone(benchmark::State& state) {
#if PELMORANT_HAS_AVX2_VERSION
  // Must come before the call below: AVX2 code on a processor without it ends the program with an
  // illegal instruction.
  if (!pelmorant::Runs(pelmorant::InstructionSet::Avx2)) return state.SkipWithError("the processor lacks AVX2");
  RunOverSets(
      state, RegimeOf(state), kBgraBytes + kNv12FrameBytes, kNv12FrameBytes,
      [] {
        return InOut{Pattern(kBgraBytes, 7), Bytes(kNv12FrameBytes)};
      },
      [](InOut& set) { ReadRowPairsWriteNv12(set.In.data(), set.Out.data()); });
#else
  state.SkipWithError("built without AVX2 versions");
#endif
}
BENCHMARK(BM_Nv12FromBgra32TrafficAlone)->Apply(pelmorant::bench::HotAndCold);

// The same picture through the BT.709 rows the screen recorder converts with.
void BM_Nv12FromBgra32Bt709(benchmark::State& state) {
  RunOverSets(
      state, RegimeOf(state), kBgraBytes + kNv12FrameBytes, kNv12FrameBytes,
      [] {
        return InOut{Pattern(kBgraBytes, 7), Bytes(kNv12FrameBytes)};
      },
      [](InOut& set) {
        using pelmorant::BgraToNv12Rows::ColourSpace;
        std::uint8_t* chroma = set.Out.data() + 1920 * 1080;
        for (std::size_t y = 0; y < 1080; y += 2) {
          const std::uint8_t* top = set.In.data() + 7680 * y;
          pelmorant::BgraToNv12Rows::Luma(top, set.Out.data() + 1920 * y, 1920, ColourSpace::Bt709);
          pelmorant::BgraToNv12Rows::Luma(top + 7680, set.Out.data() + 1920 * (y + 1), 1920, ColourSpace::Bt709);
          // 960 counts U and V pairs, which fill 1,920 bytes, and both BGRA rows go in because
          // each pair covers 2x2 pixels.
          pelmorant::BgraToNv12Rows::Chroma(top, top + 7680, chroma + 1920 * (y / 2), 960, ColourSpace::Bt709);
        }
      });
}
BENCHMARK(BM_Nv12FromBgra32Bt709)->Apply(pelmorant::bench::HotAndCold);

void BM_Nv12Blend(benchmark::State& state) {
  struct Set {
    Bytes A, B, Out;
  };
  RunOverSets(
      state, RegimeOf(state), 3 * kNv12FrameBytes, kNv12FrameBytes,
      [] {
        // Different steps give the two inputs different bytes, so the blend does not mix a frame
        // with its equal.
        return Set{Pattern(kNv12FrameBytes, 3), Pattern(kNv12FrameBytes, 11), Bytes(kNv12FrameBytes)};
      },
      [](Set& set) { pelmorant::Nv12Blend::Blend(set.A, set.B, 100, set.Out); });
}
BENCHMARK(BM_Nv12Blend)->Apply(pelmorant::bench::HotAndCold);

void BM_Nv12Blur(benchmark::State& state) {
  const pelmorant::PixelRect region{0, 0, static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  // The blur works in place, so a set is a single frame. A 400x300 region is about 6% of the
  // picture but is still compared with a memcpy of the whole frame, so its ratio is not a cost per
  // pixel blurred.
  RunOverSets(
      state, RegimeOf(state, 2), kNv12FrameBytes, kNv12FrameBytes, [] { return Pattern(kNv12FrameBytes, 13); },
      [&](Bytes& frame) { pelmorant::Nv12Blur::Blur(frame, 1920, 1080, region); });
}
BENCHMARK(BM_Nv12Blur)
    ->ArgNames({"width", "height", "cold"})
    ->Args({400, 300, 0})
    ->Args({400, 300, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1});

// The whole frame blurred in one instruction set ("set": 0 baseline, 1 AVX2, 2 AVX-512), hot.
void BM_Nv12BlurInSet(benchmark::State& state) {
  // The argument is cast straight to the enum, so the range 0 to 2 registered below has to follow
  // the values of InstructionSet.
  const auto set = static_cast<pelmorant::InstructionSet>(state.range(0));
  if (!pelmorant::Runs(set)) return state.SkipWithError("This processor lacks the instruction set.");
  RunOverSets(
      state, pelmorant::bench::Regime::Hot, kNv12FrameBytes, kNv12FrameBytes,
      [] { return Pattern(kNv12FrameBytes, 13); },
      [&](Bytes& frame) {
        pelmorant::Nv12Blur::Blur(set, frame, 1920, 1080, {0, 0, 1920, 1080});
      });
}
BENCHMARK(BM_Nv12BlurInSet)->ArgName("set")->DenseRange(0, 2);

// A 1280x720 crop scaled up to 1920x1080, and the whole frame scaled onto itself.
void BM_Nv12CropperScale(benchmark::State& state) {
  const pelmorant::PixelRect crop{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                  static_cast<int>(state.range(2)), static_cast<int>(state.range(3))};
  // Made once and used for every set, which keeps its construction out of the measured work.
  pelmorant::Nv12Cropper cropper;
  RunOverSets(
      state, RegimeOf(state, 4), 2 * kNv12FrameBytes, kNv12FrameBytes,
      [] {
        return InOut{Pattern(kNv12FrameBytes, 17), Bytes(kNv12FrameBytes)};
      },
      [&](InOut& set) {
        // One packed buffer is passed as two planes: luma first, then all that remains as chroma,
        // both with rows of 1920 bytes.
        const std::span<const std::uint8_t> whole(set.In);
        cropper.Scale(whole.first(pelmorant::kNv12LumaBytes), 1920, whole.subspan(pelmorant::kNv12LumaBytes), 1920,
                      crop, set.Out);
      });
}
BENCHMARK(BM_Nv12CropperScale)
    ->ArgNames({"x", "y", "width", "height", "cold"})
    ->Args({320, 180, 1280, 720, 0})
    ->Args({320, 180, 1280, 720, 1})
    ->Args({0, 0, 1920, 1080, 0})
    ->Args({0, 0, 1920, 1080, 1});

}  // namespace
