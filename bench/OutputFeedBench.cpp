/*
 * Measures copying one 1920x1080 NV12 frame into and out of a mapped shared section. Both
 * benchmarks build their own Section, whose constructor initializes the feed before a frame is
 * written or read. They then hand RunOverSets a lambda that makes a buffer set and one that does
 * the copy on it.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "bench/BenchUtil.h"
#include "model/feed/MappedOutputFeed.h"
#include "model/feed/OutputFeedLayout.h"
#include "model/feed/OutputFeedName.h"
#include "model/feed/OutputFeedReader.h"
#include "model/feed/OutputFeedWriter.h"
#include "model/frames/Nv12Frame.h"

namespace {

using pelmorant::kNv12FrameBytes;

// A real Output Feed section for the run, removed again at the end.
struct Section {
  // Must stay declared before feed: members are built in declaration order, and feed is made from
  // a duplicate of this one.
  pelmorant::SharedSection creation;
  pelmorant::MappedOutputFeed feed;

  Section()
      : creation(*pelmorant::SharedSection::CreateNew(pelmorant::OutputFeedName::New(),
                                                      pelmorant::OutputFeedLayout::kSectionBytes)),
        feed(creation.Duplicate(), pelmorant::SharedAccess::ReadWrite) {
    pelmorant::OutputFeedWriter::Initialize(feed.Span());
  }
};

using pelmorant::bench::RegimeOf;
using pelmorant::bench::RunOverSets;

// The tick's write: planes at `stride` (1920 is one block copy each) into the mapped section.
void BM_OutputFeedWrite(benchmark::State& state) {
  const int stride = static_cast<int>(state.range(0));
  Section section;
  struct Planes {
    std::vector<std::uint8_t> Luma, Chroma;
  };
  // NV12 chroma has half the rows, 540 for 1080, but interleaves U and V, so a row is as wide as a
  // luma row and shares its stride.
  const std::size_t lumaBytes = pelmorant::Nv12PlaneBytes(stride, 1080),
                    chromaBytes = pelmorant::Nv12PlaneBytes(stride, 540);
  // Incremented before each write, so the first frame carries 1 and no two writes share a
  // timestamp.
  std::int64_t timestamp = 0;
  // The cold flag is argument 1 here, because argument 0 is the stride.
  RunOverSets(
      state, RegimeOf(state, 1), lumaBytes + chromaBytes, kNv12FrameBytes,
      [&] {
        return Planes{std::vector<std::uint8_t>(lumaBytes, 40), std::vector<std::uint8_t>(chromaBytes, 128)};
      },
      [&](const Planes& planes) {
        pelmorant::OutputFeedWriter::WriteFrame(
            section.feed.Span(), pelmorant::Nv12View(planes.Luma, stride, planes.Chroma, stride, 1920, 1080, ++timestamp));
      });
}
BENCHMARK(BM_OutputFeedWrite)->ArgNames({"stride", "cold"})->ArgsProduct({{1920, 2048}, {0, 1}});

// A reader's copy of a stable frame out of the mapped section.
void BM_OutputFeedRead(benchmark::State& state) {
  Section section;
  const std::vector<std::uint8_t> frame(kNv12FrameBytes, 77);
  const std::span<const std::uint8_t> whole(frame);
  // Written once, ahead of the measured reads; nothing writes during them, so each read meets the
  // same finished frame.
  pelmorant::OutputFeedWriter::WriteFrame(section.feed.Span(), pelmorant::Nv12View::FromFrame(whole, 1));
  RunOverSets(
      state, RegimeOf(state), kNv12FrameBytes, kNv12FrameBytes,
      [] { return std::vector<std::uint8_t>(kNv12FrameBytes); },
      [&](std::vector<std::uint8_t>& out) {
        benchmark::DoNotOptimize(pelmorant::OutputFeedReader::Read(section.feed.Span(), out, 1920, 1));
      });
}
BENCHMARK(BM_OutputFeedRead)->Apply(pelmorant::bench::HotAndCold);

}  // namespace
