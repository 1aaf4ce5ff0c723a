#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "bench/BenchUtil.h"
#include "engine/camera/FramePipeline.h"
#include "engine/camera/LatestFrame.h"
#include "engine/camera/LivePreview.h"
#include "engine/feed/OutputFeedSection.h"
#include "engine/overlays/VisibleOverlays.h"
#include "model/feed/OutputFeedName.h"
#include "model/frames/Nv12Frame.h"

namespace {

using pelmorant::kNv12FrameBytes;

// The frame work of one engine tick: take the newest live frame, compose it (mirrored, and
// crossfaded with a Clip frame when `weight` is above 0) straight into a real Output Feed.
void BM_EngineTick(benchmark::State& state) {
  const auto weight = static_cast<std::int32_t>(state.range(0));
  const auto section = pelmorant::OutputFeedSection::Create(pelmorant::OutputFeedName::New());
  const std::vector<std::uint8_t> live(kNv12FrameBytes, 90), clip(kNv12FrameBytes, 160);
  pelmorant::LivePreview preview;
  pelmorant::VisibleOverlays overlays;
  pelmorant::FaceFrameHandoff faces;
  pelmorant::FramePipeline pipeline(*section, preview, overlays, faces);
  std::int64_t tick = 0;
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
                                  pipeline.Run(input, std::nullopt, tick);
                                });
}
BENCHMARK(BM_EngineTick)->ArgNames({"standInWeight", "cold"})->ArgsProduct({{0, 128}, {0, 1}});

}  // namespace
