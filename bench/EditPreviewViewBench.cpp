#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Pelmorant.App/controls/EditPreviewView.h"
#include "Pelmorant.App/services/EditEngineAdapter.h"
#include "bench/BenchUtil.h"
#include "bench/MediaBenchUtil.h"
#include "bench/OffscreenApplication.h"
#include "model/core/ThreadPool.h"
#include "model/time/Clock.h"
#include "platform/ffmpeg/Nv12ToBgra.h"
#include "tests/model/edit/ProjectBuilder.h"
#include "tests/support/PrivateSoundServer.h"
#include "viewmodels/edit/IEditEngine.h"

namespace {

using namespace pelmorant;

constexpr std::int32_t kFrameWidth = 1920;
constexpr std::int32_t kFrameHeight = 1080;
constexpr std::size_t kFrameBgraBytes = std::size_t(kFrameWidth) * kFrameHeight * 4;

// An edit engine that only shows pictures: each Show converts one 1080p NV12 frame as the preview
// player does (within the view's bound when it honours it) and announces it.
class PictureOnlyEngine final : public IEditEngine {
 public:
  explicit PictureOnlyEngine(bool honoursBound) : honoursBound_(honoursBound) {
    for (std::size_t i = 0; i < frame_.size(); ++i) frame_[i] = std::uint8_t(16 + (i * 7) % 200);
  }

  void Show() {
    auto picture = slots_[next_];
    if (picture.use_count() > 2) picture = std::make_shared<PreviewPicture>();
    next_ = 1 - next_;
    picture->Size = honoursBound_ ? PictureWithin({kFrameWidth, kFrameHeight}, bound_) : PixelSize{kFrameWidth, kFrameHeight};
    picture->Time += TimeSpan(333'333);
    picture->Bgra.resize(std::size_t(picture->Size.Width) * std::size_t(picture->Size.Height) * 4);
    converter_.Convert(frame_.data(), frame_.data() + std::size_t(kFrameWidth) * kFrameHeight, kFrameWidth,
                       kFrameHeight, picture->Bgra.data(), picture->Size.Width, picture->Size.Height);
    latest_ = picture;
    ready_.Raise();
  }

  Task<FootageProbe> ProbeAsync(std::string) override { throw std::logic_error("not in this benchmark"); }
  Task<std::vector<std::uint8_t>> ThumbnailAsync(std::string, TimeSpan, std::int32_t, std::int32_t) override {
    throw std::logic_error("not in this benchmark");
  }
  Task<void> ExportAsync(Project, std::string, RecordingQuality, std::int32_t, FractionProgress, std::stop_token,
                         std::optional<ShrinkPlan>) override {
    throw std::logic_error("not in this benchmark");
  }
  Task<void> TryDeleteAsync(std::string) override { throw std::logic_error("not in this benchmark"); }
  Task<void> LoadAsync(std::optional<Project>) override { throw std::logic_error("not in this benchmark"); }
  Task<void> SeekAsync(TimeSpan) override { throw std::logic_error("not in this benchmark"); }
  Task<void> PlayIntoAsync(TimeSpan) override { throw std::logic_error("not in this benchmark"); }
  void Play() override {}
  void Pause() override {}
  Event<TimeSpan, bool>& PlaybackChanged() override { return playback_; }
  std::shared_ptr<const PreviewPicture> LatestPicture() const override { return latest_; }
  Event<>& PictureReady() override { return ready_; }
  void SetPictureBound(PixelSize bound) override { bound_ = bound; }
  bool IsClosed() const override { return false; }
  Task<void> DisposeAsync() override { throw std::logic_error("not in this benchmark"); }

 private:
  bool honoursBound_;
  std::vector<std::uint8_t> frame_ = std::vector<std::uint8_t>(bench::kNv12FrameBytes);
  Nv12ToBgra converter_;
  std::shared_ptr<PreviewPicture> slots_[2] = {std::make_shared<PreviewPicture>(), std::make_shared<PreviewPicture>()};
  int next_ = 0;
  PixelSize bound_;
  std::shared_ptr<const PreviewPicture> latest_;
  Event<TimeSpan, bool> playback_;
  Event<> ready_;
};

// A shown 960x540 window holding only the preview, which shows `engine`'s pictures (software
// drawing on the offscreen platform).
struct ShownPreview {
  explicit ShownPreview(std::shared_ptr<IEditEngine> engine) {
    window.resize(960, 540);
    view.setSize(QSizeF(960, 540));
    window.show();
    view.SetEngine(std::move(engine));
  }
  ~ShownPreview() { view.SetEngine(nullptr); }
  ShownPreview(const ShownPreview&) = delete;
  ShownPreview& operator=(const ShownPreview&) = delete;

  [[maybe_unused]] bool started = [] {
    static const bool software = (bench::OffscreenApplication(),
                                  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software), true);
    return software;
  }();
  QQuickWindow window;
  EditPreviewView view{window.contentItem()};
};

// One 1080p frame shown in a 960x540 preview: converted, posted to the view, painted and rendered
// as one frame of its window (software drawing). "xMemcpy" is the cost against a memcpy of the
// 8.3 MB 1080p BGRA frame (goal at most 6); argument "bound" 1 converts at the view's size, 0 at
// the frame's, which the view then scales as it paints.
void BM_EditPreviewShow1080pIn960x540(benchmark::State& state) {
  auto engine = std::make_shared<PictureOnlyEngine>(state.range(0) == 1);
  {
    ShownPreview shown(engine);
    shown.window.grabWindow();
    for (auto _ : state) {
      engine->Show();
      while (shown.view.Picture() != engine->LatestPicture()) QCoreApplication::processEvents();
      benchmark::DoNotOptimize(shown.window.grabWindow());
    }
    state.counters["pictureWidth"] = double(engine->LatestPicture()->Size.Width);
  }
  bench::ReportRatioToMemcpy(state, kFrameBgraBytes, bench::Regime::Hot);
}
BENCHMARK(BM_EditPreviewShow1080pIn960x540)->ArgName("bound")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(3);

// 10 s of a 1080p30 clip with its sound played in a shown 960x540 preview on the program's edit
// engine (a private sound server's null output): "xFfmpegCpu" is the process's processor time
// against `ffmpeg -re -i clip -f null -` decoding the same 10 s in real time (goal at most 2).
void BM_EditPlaybackShown10s(benchmark::State& state) {
  const auto clip = bench::MediaFolder() / "shown.mp4";
  bench::RunFfmpeg("-f lavfi -i testsrc2=s=1920x1080:r=30:d=10 -f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 "
                   "-pix_fmt yuv420p -c:v libx264 -preset veryfast -c:a aac -shortest " +
                   bench::Quote(clip));
  const testing::PrivateSoundServer sound;
  ThreadPool pool(1);
  SystemClock clock;
  auto engine = std::make_shared<EditEngineAdapter>(pool, clock, [](const std::string&) {});
  const Project project = testing::WithFilesIn(
      testing::ProjectBuilder().Video("shown", 10).VideoTrack("v").AudioTrack("a").Piece("1", "shown", "v", 0, 10).Piece("2", "shown", "a", 0, 10).Build(),
      clip.parent_path());
  bench::Cost cost{};
  {
    const ShownPreview shown(engine);
    SyncWait(engine->LoadAsync(project));
    for (auto _ : state) {
      SyncWait(engine->SeekAsync(TimeSpan::zero()));
      cost = bench::Measure([&] {
        QEventLoop playing;
        QTimer::singleShot(10'000, &playing, &QEventLoop::quit);
        engine->Play();
        playing.exec();
        engine->Pause();
      });
      state.SetIterationTime(cost.Wall);
    }
  }
  SyncWait(engine->DisposeAsync());
  const bench::Cost ffmpeg = bench::BestFfmpegCost("-re -i " + bench::Quote(clip) + " -f null -", 1);
  state.counters["cpuPercent"] = 100.0 * cost.Cpu / cost.Wall;
  state.counters["ffmpegCpuPercent"] = 100.0 * ffmpeg.Cpu / ffmpeg.Wall;
  state.counters["xFfmpegCpu"] = cost.Cpu / ffmpeg.Cpu;
}
BENCHMARK(BM_EditPlaybackShown10s)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
