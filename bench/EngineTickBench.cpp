#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "bench/BenchUtil.h"
#include "engine/camera/FramePipeline.h"
#include "engine/camera/LatestFrame.h"
#include "engine/camera/LivePreview.h"
#include "engine/feed/OutputFeedSection.h"
#include "engine/overlays/VisibleOverlays.h"
#include "model/feed/OutputFeedName.h"
#include "model/frames/Nv12Frame.h"
#include "model/frames/PreviewImage.h"
#include "platform/timing/WaitableTimer.h"

namespace {

using pelmorant::kNv12FrameBytes;

// The kept live frame is read whatever its age: the benchmark measures the copy, not the clock.
constexpr std::int64_t kAnyAge = std::numeric_limits<std::int64_t>::max() / 2;

// The main window's preview while it shows the camera: 30 times a second it reads the Output Feed
// under the section's lock and the kept live frame under the preview lock, and converts both.
std::jthread PreviewReader(pelmorant::OutputFeedSection& section, pelmorant::LivePreview& preview) {
  return std::jthread([&section, &preview](std::stop_token stop) {
    std::vector<std::uint8_t> nv12(kNv12FrameBytes), bgra(pelmorant::PreviewImage::kBytes);
    pelmorant::WaitableTimer timer;
    while (!stop.stop_requested()) {
      section.Read(nv12);
      pelmorant::PreviewImage::FromNv12(nv12, bgra);
      if (preview.Read(nv12, 0, kAnyAge)) pelmorant::PreviewImage::FromNv12(nv12, bgra);
      timer.Wait(333'333);
    }
  });
}

// The frame work of one engine tick: take the newest live frame, compose it (mirrored, and
// crossfaded with a Clip frame when `weight` is above 0) straight into a real Output Feed. With
// `previewReads` the main window's preview reads meanwhile and the tick keeps the live frame for
// it while the Clip is on screen.
void BM_EngineTick(benchmark::State& state) {
  const auto weight = static_cast<std::int32_t>(state.range(0));
  const bool previewReads = state.range(2) != 0;
  const auto section = pelmorant::OutputFeedSection::Create(pelmorant::OutputFeedName::New());
  const std::vector<std::uint8_t> live(kNv12FrameBytes, 90), clip(kNv12FrameBytes, 160);
  pelmorant::LivePreview preview;
  pelmorant::VisibleOverlays overlays;
  pelmorant::FaceFrameHandoff faces;
  pelmorant::FramePipeline pipeline(*section, preview, overlays, faces);
  std::int64_t tick = 0;
  std::jthread reader;
  if (previewReads) reader = PreviewReader(*section, preview);
  // Each set is the hand-off with one live frame published into it (three frame buffers).
  const auto published = [&] {
    auto latest = std::make_unique<pelmorant::LatestFrame>();
    latest->Publish(pelmorant::Nv12View::FromFrame(live), 1);
    return latest;
  };
  pelmorant::bench::RunOverSets(state, pelmorant::bench::RegimeOf(state, 1), 3 * kNv12FrameBytes, kNv12FrameBytes,
                                published, [&](const std::unique_ptr<pelmorant::LatestFrame>& latest) {
                                  const auto acquired = latest->TryAcquire();
                                  pelmorant::ComposerInput input;
                                  input.Live = acquired->Frame;
                                  input.LiveFresh = true;
                                  if (weight > 0) input.Clip = pelmorant::Nv12View::FromFrame(clip);
                                  input.StandInWeight = weight;
                                  input.Mirror = true;
                                  input.TickUtcTicks = ++tick;
                                  const bool keepLive = previewReads && weight > 0;
                                  pipeline.Run(input, keepLive ? input.Live : std::nullopt, tick);
                                });
}
BENCHMARK(BM_EngineTick)
    ->ArgNames({"standInWeight", "cold", "previewReads"})
    ->ArgsProduct({{0, 128}, {0, 1}, {0, 1}});

}  // namespace
