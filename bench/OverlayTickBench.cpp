#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchUtil.h"
#include "engine/camera/FramePipeline.h"
#include "engine/camera/LatestFrame.h"
#include "engine/camera/LivePreview.h"
#include "engine/feed/OutputFeedSection.h"
#include "engine/overlays/EngineOverlays.h"
#include "engine/overlays/OverlayRenderer.h"
#include "model/feed/OutputFeedName.h"
#include "model/frames/Nv12Frame.h"
#include "tests/support/Files.h"
#include "tests/support/GifWriter.h"
#include "tests/support/StillWriter.h"
#include "tests/support/TempFolder.h"

namespace {

using pelmorant::kNv12FrameBytes;
using pelmorant::testing::GifTestFrame;

const std::vector<GifColorType> kColours = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {0, 255, 0}};

// A GIF of `frames` frames of 64x64 pixels in turn red, blue and green, each 10 hundredths.
void WriteGifClip(const std::filesystem::path& path, int frames) {
  std::vector<GifTestFrame> list;
  for (int i = 0; i < frames; ++i) {
    list.push_back(GifTestFrame{0, 0, 64, 64, std::vector<std::uint8_t>(64 * 64, static_cast<std::uint8_t>(1 + i % 3)),
                                10});
  }
  pelmorant::testing::WriteGif(path, 64, 64, kColours, list);
}

// Face sensing that cannot run: the overlays make no face jobs.
class NoFaceSensing final : public pelmorant::IFaceJobs {
 public:
  bool Available() override { return false; }
  void JobsChanged(std::shared_ptr<const pelmorant::FaceJobs>) override {}
};

// The overlays of a busy picture: a caption, a 640x360 half-transparent picture, an animated
// GIF and a pet, as the engine prepares them.
struct BusyOverlays {
  pelmorant::testing::TempFolder folder;
  NoFaceSensing faces;
  pelmorant::EngineOverlays overlays{folder.Path(), [] { return std::int64_t{0}; }, [](const std::string&) {}, faces};

  BusyOverlays() {
    std::vector<std::uint8_t> picture;
    for (int y = 0; y < 360; ++y) {
      for (int x = 0; x < 640; ++x) {
        picture.insert(picture.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 200,
                                       static_cast<std::uint8_t>(128 + x % 128)});
      }
    }
    pelmorant::testing::WritePng(folder / "picture.png", 640, 360, picture);
    WriteGifClip(folder / "anim.gif", 10);
    WriteGifClip(folder / "idle.gif", 10);
    WriteGifClip(folder / "wave.gif", 6);
    pelmorant::testing::WriteText(folder / "pet.json", R"({"name": "Cat", "width": 64, "height": 64,
      "idle": {"name": "idle", "file": "idle.gif", "durationMs": 1000}, "idleExitsMs": [0, 500],
      "actions": [{"name": "wave", "file": "wave.gif", "durationMs": 600}]})");
    Check(overlays.AddText("Pelmorant on the air", 100, 80, 64, 1.0, "#FFFFFF", "Segoe UI").Ok());
    Check(overlays.AddImage(folder / "picture.png", 1180, 620, 640, 360, 0.8).Ok());
    Check(overlays.AddImage(folder / "anim.gif", 100, 700, 240, 240, 1.0).Ok());
    Check(overlays.AddImage(folder / "pet.json", 900, 500, 256, 256, 1.0).Ok());
  }

  static void Check(bool ok) {
    if (!ok) throw std::runtime_error("an overlay of the benchmark did not prepare");
  }
};

// The frame work of one engine tick with overlays: compose the newest live frame, lay the four
// overlays on it (the GIF and the pet moving on with the engine time) and write it into a real
// Output Feed.
void BM_EngineTickWithOverlays(benchmark::State& state) {
  BusyOverlays busy;
  const auto section = pelmorant::OutputFeedSection::Create(pelmorant::OutputFeedName::New());
  pelmorant::LivePreview preview;
  pelmorant::FaceFrameHandoff faces;
  pelmorant::FramePipeline pipeline(*section, preview, busy.overlays.Drawing(), faces);
  const std::vector<std::uint8_t> live(kNv12FrameBytes, 90);
  std::int64_t tick = 0;
  const auto published = [&] {
    auto latest = std::make_unique<pelmorant::LatestFrame>();
    latest->Publish(pelmorant::Nv12View::FromFrame(live), 1);
    return latest;
  };
  pelmorant::bench::RunOverSets(state, pelmorant::bench::RegimeOf(state), 3 * kNv12FrameBytes, kNv12FrameBytes,
                                published, [&](const std::unique_ptr<pelmorant::LatestFrame>& latest) {
                                  const auto acquired = latest->TryAcquire();
                                  pelmorant::ComposerInput input;
                                  input.Live = acquired->Frame;
                                  input.LiveFresh = true;
                                  input.TickUtcTicks = ++tick;
                                  pipeline.Run(input, std::nullopt, tick * 333'333);
                                });
}
BENCHMARK(BM_EngineTickWithOverlays)->Apply(pelmorant::bench::HotAndCold);

// Rendering a text overlay over the whole picture: layout, drawing and reading the bitmap.
void BM_RenderTextOverlay1080p(benchmark::State& state) {
  const pelmorant::Overlay text = pelmorant::Overlay::CreateText(
      "1", "Back in five minutes: the camera is resting while the kettle boils", 0, 0, 1920, 1080, 96, 1.0);
  for (auto _ : state) {
    auto rendered = pelmorant::OverlayRenderer::Render(text);
    if (!rendered.Ok()) throw std::runtime_error(*rendered.Error());
    benchmark::DoNotOptimize(rendered);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1920 * 1080 * 4);
}
BENCHMARK(BM_RenderTextOverlay1080p)->Unit(benchmark::kMillisecond);

}  // namespace
