// The photo editor's pixel work on a 4000 x 3000 picture (the shared astronaut, scaled by the
// ffmpeg program), each beside its anchor measured in the same run: a memcpy of the picture's
// bytes, or the ffmpeg program's own filter on the same raw BGRA. Times are wall-clock (the work
// runs on the pixel pool); "ms" is ours, "anchorMs" the anchor's and "xAnchor" their ratio.
// ffmpeg's figure is its run with the filter less its run without one, so reading the input
// and starting the program are not counted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "AstronautPhoto.h"
#include "BenchUtil.h"
#include "MediaBenchUtil.h"
#include "model/photo/PhotoBlur.h"
#include "model/photo/PhotoRender.h"
#include "model/photo/PhotoState.h"

namespace {

using pelmorant::PhotoPixels;
using pelmorant::PhotoRender;
using pelmorant::PhotoState;
using pelmorant::PhotoStatePtr;
using pelmorant::bench::Quote;

using pelmorant::bench::kPhotoHeight;
using pelmorant::bench::kPhotoWidth;
using pelmorant::bench::RawPhoto;

constexpr std::size_t kPhotoBytes = std::size_t{kPhotoWidth} * kPhotoHeight * 4;

const PhotoStatePtr& Photo() {
  static const PhotoStatePtr state = PhotoState::Start(pelmorant::bench::PhotoPicture());
  return state;
}

// The best wall time of a memcpy of the picture's bytes into memory already touched.
double MemcpySeconds() {
  std::vector<unsigned char> from(kPhotoBytes, 1), to(kPhotoBytes, 2);
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), kPhotoBytes);
    benchmark::DoNotOptimize(to.data());
    best = std::min(best, pelmorant::bench::SecondsSince(start));
  }
  return best;
}

// The ffmpeg program's filter on the raw picture: its best run with the filter less its best run
// without.
double FfmpegFilterSeconds(const std::string& filter) {
  const std::string input = "-f rawvideo -pix_fmt bgra -s 4000x3000 -i " + Quote(RawPhoto());
  const double with = pelmorant::bench::BestFfmpegCost(input + " -vf " + filter + " -f null -").Wall;
  const double without = pelmorant::bench::BestFfmpegCost(input + " -f null -").Wall;
  return with - without;
}

// Runs `work` once an iteration with manual timing, then reports it against the anchor.
template <typename Work>
void RunAgainst(benchmark::State& state, double anchorSeconds, Work work) {
  // One run first, untimed: an editor's later edits find their picture arrays recycled, and a
  // benchmark of a second or more would otherwise time only this first run.
  benchmark::DoNotOptimize(work().Bgra()->data());
  const double ours = pelmorant::bench::MeanManualSeconds(state, [&] {
    PhotoPixels result = work();
    benchmark::DoNotOptimize(result.Bgra()->data());
  });
  state.counters["ms"] = ours * 1e3;
  state.counters["anchorMs"] = anchorSeconds * 1e3;
  state.counters["xAnchor"] = ours / anchorSeconds;
  state.counters["threads"] = pelmorant::PixelPool().ThreadCount() + 1;
}

const pelmorant::PhotoRect kHiddenArea{1500, 1000, 1000, 1000};

// The canvas at 100 %, unturned (cap 2, adjusted after, as the canvas view renders): goal 1.5 x memcpy.
void BM_PhotoRenderUnturned(benchmark::State& state) {
  const PhotoStatePtr& photo = Photo();
  RunAgainst(state, MemcpySeconds(), [&] {
    return PhotoRender::Render(*photo, {0, 0, kPhotoWidth, kPhotoHeight}, kPhotoWidth, kPhotoHeight, 2, true);
  });
}
BENCHMARK(BM_PhotoRenderUnturned)->UseManualTime()->Unit(benchmark::kMillisecond);

// Saving a picture straightened by 5 degrees: goal 1 x ffmpeg's rotate.
void BM_PhotoFlattenStraightened(benchmark::State& state) {
  auto straightened = std::make_shared<PhotoState>(*Photo());
  straightened->Frame = straightened->Frame.WithAngle(5, pelmorant::CropAspect::Free);
  RunAgainst(state, FfmpegFilterSeconds("rotate=5*PI/180"),
             [&] { return PhotoRender::Flatten(*straightened, pelmorant::PhotoOutput{}); });
}
BENCHMARK(BM_PhotoFlattenStraightened)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole canvas shown at 1600 x 1200 (cap 2): goal 1 x ffmpeg's bilinear scale.
void BM_PhotoCanvasRender(benchmark::State& state) {
  const PhotoStatePtr& photo = Photo();
  RunAgainst(state, FfmpegFilterSeconds("scale=1600:1200:flags=bilinear"), [&] {
    return PhotoRender::Render(*photo, {0, 0, kPhotoWidth, kPhotoHeight}, 1600, 1200, 2, true);
  });
}
BENCHMARK(BM_PhotoCanvasRender)->UseManualTime()->Unit(benchmark::kMillisecond);

// Blurring a 1000 x 1000 area (radius 120): goal 1 x ffmpeg's crop and three-pass boxblur.
void BM_PhotoBlur(benchmark::State& state) {
  const PhotoStatePtr& photo = Photo();
  RunAgainst(state, FfmpegFilterSeconds("crop=1000:1000:1500:1000,boxblur=120:3"), [&] {
    return pelmorant::PhotoBlur::Apply(*photo, std::nullopt, kHiddenArea, pelmorant::PhotoBlurStyle::Blur)->Pixels;
  });
}
BENCHMARK(BM_PhotoBlur)->UseManualTime()->Unit(benchmark::kMillisecond);

// Pixelating the same area (cells of 120): goal 1 x ffmpeg's crop and pixelize.
void BM_PhotoPixelate(benchmark::State& state) {
  const PhotoStatePtr& photo = Photo();
  RunAgainst(state, FfmpegFilterSeconds("crop=1000:1000:1500:1000,pixelize=w=120:h=120"), [&] {
    return pelmorant::PhotoBlur::Apply(*photo, std::nullopt, kHiddenArea, pelmorant::PhotoBlurStyle::Pixelate)->Pixels;
  });
}
BENCHMARK(BM_PhotoPixelate)->UseManualTime()->Unit(benchmark::kMillisecond);

// Blacking out the same area (a new picture with it black): goal 1.5 x memcpy.
void BM_PhotoBlackBar(benchmark::State& state) {
  const PhotoStatePtr& photo = Photo();
  RunAgainst(state, MemcpySeconds(), [&] {
    return pelmorant::PhotoBlur::Apply(*photo, std::nullopt, kHiddenArea, pelmorant::PhotoBlurStyle::BlackBar)->Pixels;
  });
}
BENCHMARK(BM_PhotoBlackBar)->UseManualTime()->Unit(benchmark::kMillisecond);

// All five adjustments over the whole picture on the pool: goal 8 x memcpy.
void BM_PhotoAdjustAll(benchmark::State& state) {
  const PhotoStatePtr& photo = Photo();
  const pelmorant::PhotoAdjustments all{
      .Brightness = 10, .Contrast = 15, .Saturation = 20, .Sharpen = 50, .Grayscale = true};
  RunAgainst(state, MemcpySeconds(), [&] { return all.Computed(photo->Pixels); });
}
BENCHMARK(BM_PhotoAdjustAll)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
