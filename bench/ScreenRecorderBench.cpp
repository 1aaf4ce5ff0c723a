// Recording the 1920x1080 display of a private Xvfb at 30 frames a second for 10 s while another
// process animates it: the processor time of our recorder beside that of ffmpeg's own screen
// grabber writing the same encoding (libx264 veryfast, NV12, the bit rate as VBV maximum and
// buffer, no B-frames, fragmented MP4). One iteration per run: each takes 20 s.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/ScreenAnimator.h"
#include "engine/screen/ScreenCapture.h"
#include "engine/screen/ScreenRecorder.h"
#include "platform/screen/CaptureCandidates.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/TempFolder.h"

namespace {

using pelmorant::testing::PrivateXServer;
using pelmorant::bench::CommandProcessorSeconds;
using pelmorant::bench::ProcessorSeconds;
using pelmorant::bench::ReportAgainstFfmpeg;

constexpr std::uint32_t kRecordingBenchBitRate = 8'000'000;

void BM_ScreenRecording1080p30For10s(benchmark::State& state) {
  PrivateXServer server(1920, 1080);
  const pid_t animator = pelmorant::bench::StartScreenAnimator(1920, 1080);
  pelmorant::testing::TempFolder folder;
  std::string teardown;
  double ours = 0;
  double theirs = 0;
  for (auto _ : state) {
    auto item = pelmorant::ScreenCapture::Create(pelmorant::CaptureCandidates::Displays().front().Handle, true);
    if (!item.Ok()) return state.SkipWithError(item.Error()->c_str());
    pelmorant::ScreenRecordingOptions options;
    options.Path = (folder / "ours.mp4").string();
    std::filesystem::remove(options.Path);
    options.FramesPerSecond = 30;
    options.BitsPerSecond = kRecordingBenchBitRate;
    const double before = ProcessorSeconds(RUSAGE_SELF);
    auto started = pelmorant::ScreenRecorder::Start(item.Value(), options, [&](const std::string& line) {
      if (line.starts_with("Screen recording stopped")) teardown = line;
    });
    if (!started.Ok()) return state.SkipWithError(started.Error->c_str());
    std::this_thread::sleep_for(std::chrono::seconds(10));
    started.Value->Stop();
    ours = ProcessorSeconds(RUSAGE_SELF) - before;

    const std::string theirsPath = (folder / "theirs.mp4").string();
    std::filesystem::remove(theirsPath);
    const std::string rate = std::to_string(kRecordingBenchBitRate);
    const std::optional<double> ffmpeg = CommandProcessorSeconds(
        "ffmpeg -v error -nostdin -f x11grab -framerate 30 -draw_mouse 1 -video_size 1920x1080 -i " + server.Name() +
        " -t 10 -c:v libx264 -preset veryfast -pix_fmt nv12 -bf 0 -b:v " + rate + " -maxrate " + rate + " -bufsize " +
        rate + " -movflags frag_keyframe+empty_moov+default_base_moof -frag_duration 1000000 " + theirsPath);
    if (!ffmpeg) return state.SkipWithError("ffmpeg failed");
    theirs = *ffmpeg;
  }
  ReportAgainstFfmpeg(state, animator, ours, theirs);
  state.SetLabel(teardown);
}
BENCHMARK(BM_ScreenRecording1080p30For10s)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
