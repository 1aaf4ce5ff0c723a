#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "Pelmorant.App/controls/CameraPicture.h"
#include "bench/BenchUtil.h"
#include "bench/OffscreenApplication.h"
#include "engine/camera/LivePreview.h"
#include "engine/feed/OutputFeedSection.h"
#include "model/feed/OutputFeedName.h"
#include "model/frames/Nv12Frame.h"
#include "model/frames/PreviewImage.h"
#include "model/time/Clocks.h"

namespace {

using pelmorant::kNv12FrameBytes;
using pelmorant::PreviewImage;

// The kept live frame is read whatever its age: the benchmark measures the copy, not the clock.
constexpr std::int64_t kAnyAge = std::numeric_limits<std::int64_t>::max() / 2;

// The buffers the preview thread owns: the frames it reads and the pictures it converts them into.
struct PreviewBuffers {
  std::vector<std::uint8_t> FeedNv12 = std::vector<std::uint8_t>(kNv12FrameBytes);
  std::vector<std::uint8_t> FeedBgra = std::vector<std::uint8_t>(PreviewImage::kBytes);
  std::vector<std::uint8_t> LiveNv12 = std::vector<std::uint8_t>(kNv12FrameBytes);
  std::vector<std::uint8_t> LiveBgra = std::vector<std::uint8_t>(PreviewImage::kBytes);
};

// One frame of the main window's preview: the Output Feed read under the section's lock and its
// conversion to 960x540, and with `liveOver` the engine's kept live frame read and converted too.
void BM_PreviewFrame(benchmark::State& state) {
  const bool liveOver = state.range(0) != 0;
  const auto section = pelmorant::OutputFeedSection::Create(pelmorant::OutputFeedName::New());
  std::vector<std::uint8_t> frame(kNv12FrameBytes);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 7);
  const std::int64_t now = pelmorant::UtcNowTicks();
  section->Write(frame, now);
  pelmorant::LivePreview live;
  live.Offer(pelmorant::Nv12View::FromFrame(frame, now));
  const std::size_t setBytes = (liveOver ? 2 : 1) * (kNv12FrameBytes + PreviewImage::kBytes);
  pelmorant::bench::RunOverSets(
      state, pelmorant::bench::RegimeOf(state, 1), setBytes, kNv12FrameBytes, [] { return PreviewBuffers{}; },
      [&](PreviewBuffers& buffers) {
        section->Read(buffers.FeedNv12);
        PreviewImage::FromNv12(buffers.FeedNv12, buffers.FeedBgra);
        if (liveOver && live.Read(buffers.LiveNv12, now, kAnyAge)) {
          PreviewImage::FromNv12(buffers.LiveNv12, buffers.LiveBgra);
        }
        benchmark::DoNotOptimize(buffers.FeedBgra.data());
        benchmark::DoNotOptimize(buffers.LiveBgra.data());
      });
}
BENCHMARK(BM_PreviewFrame)->ArgNames({"liveOver", "cold"})->ArgsProduct({{0, 1}, {0, 1}});

// Present's copy of one converted preview picture into the window's item, on the UI thread.
void BM_PreviewPresentCopy(benchmark::State& state) {
  pelmorant::bench::OffscreenApplication();
  struct Set {
    std::vector<std::uint8_t> Bgra;
    std::unique_ptr<pelmorant::CameraPicture> Picture;
  };
  pelmorant::bench::RunOverSets(
      state, pelmorant::bench::RegimeOf(state), 2 * PreviewImage::kBytes, kNv12FrameBytes,
      [] {
        return Set{std::vector<std::uint8_t>(PreviewImage::kBytes, 90), std::make_unique<pelmorant::CameraPicture>()};
      },
      [](Set& set) {
        set.Picture->SetPicture(set.Bgra);
        benchmark::DoNotOptimize(set.Picture->Picture().constBits());
      });
}
BENCHMARK(BM_PreviewPresentCopy)->Apply(pelmorant::bench::HotAndCold);

}  // namespace
