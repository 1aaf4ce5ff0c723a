// The pictures a Markup host sends its guests. The encode of one 1280x720 picture at quality 60,
// 4:2:0 from BGRX beside libjpeg-turbo's own tjbench compressing the same picture; and a 1080p
// display of a private Xvfb that another process repaints 30 times a second, sent for 20 s at five
// pictures a second, beside ffmpeg's screen grabber scaling it to 1280 wide into MJPEG at five
// frames a second: processor time of each, and bytes a picture.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/ScreenAnimator.h"
#include "engine/markup/ScreenPictures.h"
#include "platform/screen/CaptureCandidates.h"
#include "platform/screen/CaptureItem.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/TempFolder.h"

namespace {

using pelmorant::bench::CommandProcessorSeconds;
using pelmorant::bench::ProcessorSeconds;
using pelmorant::bench::ReportAgainstFfmpeg;

constexpr int kPicturesBenchWidth = 1280;
constexpr int kPicturesBenchHeight = 720;

// A desktop-like BGRX picture: soft gradients with sharp-edged bands of fine detail.
std::vector<std::uint8_t> DesktopLikePicture() {
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(kPicturesBenchWidth) * kPicturesBenchHeight * 4);
  for (int y = 0; y < kPicturesBenchHeight; ++y) {
    for (int x = 0; x < kPicturesBenchWidth; ++x) {
      std::uint8_t* p = bgra.data() + (static_cast<std::size_t>(y) * kPicturesBenchWidth + x) * 4;
      const bool detail = (y / 24) % 3 == 0 && ((x * 7 + y * 13) % 11) < 4;
      p[0] = detail ? 20 : static_cast<std::uint8_t>(x * 255 / kPicturesBenchWidth);
      p[1] = detail ? 20 : static_cast<std::uint8_t>(y * 255 / kPicturesBenchHeight);
      p[2] = detail ? 20 : static_cast<std::uint8_t>(200 - (x + y) % 60);
      p[3] = 255;
    }
  }
  return bgra;
}

// The same picture as a binary PPM file for tjbench.
void WritePpm(const std::vector<std::uint8_t>& bgra, const std::string& path) {
  std::ofstream file(path, std::ios::binary);
  file << "P6\n" << kPicturesBenchWidth << " " << kPicturesBenchHeight << "\n255\n";
  for (std::size_t i = 0; i < bgra.size(); i += 4) {
    const char rgb[] = {static_cast<char>(bgra[i + 2]), static_cast<char>(bgra[i + 1]), static_cast<char>(bgra[i])};
    file.write(rgb, 3);
  }
}

// tjbench's milliseconds a compression of `path` at quality 60, 4:2:0 from BGRX.
double TjbenchMilliseconds(const std::string& path) {
  const std::string out = pelmorant::testing::CommandOutput("tjbench " + path +
                                                            " 60 -subsamp 420 -bgrx -benchtime 3 -warmup 1 -quiet "
                                                            "-componly");
  // The last line: format (2 words), subsampling, quality, width, height, Mpixels a second, ...
  const auto line = out.substr(out.rfind("BGRX"));
  char format[16], order[16], subsampling[16];
  int quality = 0, width = 0, height = 0;
  double megapixels = 0;
  if (std::sscanf(line.c_str(), "%15s %15s %15s %d %d %d %lf", format, order, subsampling, &quality, &width, &height,
                  &megapixels) != 7 ||
      megapixels <= 0) {
    return 0;
  }
  return double(width) * height / (megapixels * 1e6) * 1e3;
}

void BM_ScreenPicturesEncode1280x720(benchmark::State& state) {
  const auto picture = DesktopLikePicture();
  pelmorant::ScreenPictures::Scaling scaling;
  std::size_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  std::int64_t count = 0;
  for (auto _ : state) {
    auto jpeg = pelmorant::ScreenPictures::Encode(picture, {kPicturesBenchWidth, kPicturesBenchHeight}, scaling);
    bytes = jpeg.size();
    benchmark::DoNotOptimize(jpeg.data());
    ++count;
  }
  const double oursMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / double(count);
  pelmorant::testing::TempFolder folder;
  const std::string path = (folder.Path() / "picture.ppm").string();
  WritePpm(picture, path);
  const double theirsMs = TjbenchMilliseconds(path);
  if (theirsMs <= 0) return state.SkipWithError("tjbench gave no figure");
  state.counters["oursMs"] = oursMs;
  state.counters["tjbenchMs"] = theirsMs;
  state.counters["xTjbench"] = oursMs / theirsMs;
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ScreenPicturesEncode1280x720)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_ScreenPicturesChangingDisplay1080pFor20s(benchmark::State& state) {
  pelmorant::testing::PrivateXServer server(1920, 1080);
  const pid_t animator = pelmorant::bench::StartScreenAnimator(1920, 1080);
  pelmorant::testing::TempFolder folder;
  double ours = 0;
  double theirs = 0;
  std::atomic<std::int64_t> pictures = 0;
  std::atomic<std::int64_t> bytes = 0;
  for (auto _ : state) {
    auto item = pelmorant::CaptureItem::Open(pelmorant::CaptureCandidates::Displays().front().Handle,
                                             pelmorant::CaptureItemKind::Display);
    const double before = ProcessorSeconds(RUSAGE_SELF);
    auto started = pelmorant::ScreenPictures::Start(
        item, 1, [](std::string) {},
        [&](std::vector<std::uint8_t> jpeg) {
          ++pictures;
          bytes += static_cast<std::int64_t>(jpeg.size());
        },
        [](const std::string&) {});
    if (!started.Ok()) return state.SkipWithError(started.Error()->c_str());
    std::this_thread::sleep_for(std::chrono::seconds(20));
    started.Value()->Dispose();
    ours = ProcessorSeconds(RUSAGE_SELF) - before;

    const std::string theirsPath = (folder.Path() / "theirs.mjpeg").string();
    std::filesystem::remove(theirsPath);
    const std::optional<double> ffmpeg = CommandProcessorSeconds(
        "ffmpeg -v error -nostdin -f x11grab -framerate 5 -draw_mouse 1 -video_size 1920x1080 -i " + server.Name() +
        " -t 20 -vf scale=1280:-2 -c:v mjpeg -pix_fmt yuvj420p -f mjpeg " + theirsPath);
    if (!ffmpeg) return state.SkipWithError("ffmpeg failed");
    theirs = *ffmpeg;
  }
  ReportAgainstFfmpeg(state, animator, ours, theirs);
  state.counters["pictures"] = double(pictures.load());
  state.counters["bytesAPicture"] = pictures > 0 ? double(bytes.load()) / double(pictures.load()) : 0;
}
BENCHMARK(BM_ScreenPicturesChangingDisplay1080pFor20s)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
