#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/screen/ScreenCapture.h"
#include "engine/screen/ScreenRecorder.h"
#include "platform/timing/WaitableTimer.h"
#include "support/CommandOutput.h"
#include "support/MediaFiles.h"
#include "support/PrivateSoundServer.h"
#include "support/PrivateXServer.h"
#include "support/TempFolder.h"
#include "support/TestDesktop.h"

namespace pelmorant {
namespace {

using testing::Quote;
using testing::RunFfprobe;

constexpr auto kRecordingTestCap = std::chrono::seconds(120);

// Counts the pacing thread's waits (each at most a frame period) so that a test can let a
// recording run for a number of periods, and gathers the log.
class RecordingWatch {
 public:
  ScreenRecorderSeams Seams() {
    ScreenRecorderSeams seams;
    seams.Wait = [this, timer = std::make_shared<WaitableTimer>()](std::int64_t ticks) {
      timer->Wait(ticks);
      std::lock_guard lock(mutex_);
      ++waits_;
      changed_.notify_all();
    };
    return seams;
  }
  ScreenRecorder::Log Log() {
    return [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      log_.push_back(line);
    };
  }
  // Waits for `periods` more waits of the pacing thread.
  bool Run(int periods) {
    std::unique_lock lock(mutex_);
    const int until = waits_ + periods;
    return changed_.wait_for(lock, kRecordingTestCap, [&] { return waits_ >= until; });
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return log_;
  }
  void OnStopped(const std::string& text) {
    std::lock_guard lock(mutex_);
    stopped_.push_back(text);
    changed_.notify_all();
  }
  bool WaitStopped() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kRecordingTestCap, [&] { return !stopped_.empty(); });
  }
  std::vector<std::string> StoppedTexts() {
    std::lock_guard lock(mutex_);
    return stopped_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waits_ = 0;
  std::vector<std::string> log_;
  std::vector<std::string> stopped_;
};

ScreenRecordingOptions RecordingOptions(const std::filesystem::path& path) {
  ScreenRecordingOptions options;
  options.Path = path.string();
  options.FramesPerSecond = 30;
  options.BitsPerSecond = 2'000'000;
  return options;
}

// The centre pixel (R, G, B) of every decoded frame.
std::vector<std::vector<int>> CentrePixels(const std::filesystem::path& path) {
  const std::string bytes = testing::CommandOutput("ffmpeg -v error -i " + Quote(path) +
                                                   " -vf scale=1:1:flags=neighbor -f rawvideo -pix_fmt rgb24 -");
  std::vector<std::vector<int>> pixels;
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
    pixels.push_back({std::uint8_t(bytes[i]), std::uint8_t(bytes[i + 1]), std::uint8_t(bytes[i + 2])});
  }
  return pixels;
}

// A mapped top-level window of that size and colour (0xRRGGBB).
xcb_window_t ShownWindow(testing::TestDesktop& desktop, int width, int height, std::uint32_t colour) {
  const xcb_window_t window = desktop.Make(width, height, false, colour);
  desktop.Map(window);
  desktop.Sync();
  return window;
}

double Probe(const std::string& entries, const std::filesystem::path& path) {
  return std::stod(RunFfprobe(entries + " -of csv=p=0 " + Quote(path)));
}

// A red window that turns blue, with the sine microphone and a tone on the speakers: H.264 in
// BT.709 limited range of the window's size and AAC 48 kHz stereo, in fragments; every frame
// written is in the file, the video ends at the summary's duration and the sound within one AAC
// frame of it; the pictures show the window's colours.
TEST(ScreenRecorderRecordingTest, AWindowWithBothSoundsIsRecordedIntoFragments) {
  testing::TempFolder folder;
  testing::PrivateXServer server(320, 240);
  const testing::PrivateSoundServer sound;
  sound.Control("load-module module-sine sink=speakers frequency=1000");
  testing::TestDesktop desktop;
  const xcb_window_t window = ShownWindow(desktop, 96, 64, 0xFF0000);
  auto item = ScreenCapture::ForWindow(window);
  ASSERT_TRUE(item.Ok()) << *item.Error();
  RecordingWatch watch;
  auto options = RecordingOptions(folder / "window.mp4");
  options.Audio = AudioCaptureOptions{.Microphone = true, .SystemSound = true, .MicrophoneId = std::nullopt};
  auto started = ScreenRecorder::Start(ScreenCaptureTarget::Of(item.Value()), options, watch.Log(), watch.Seams());
  ASSERT_TRUE(started.Ok()) << *started.Error;
  ASSERT_TRUE(watch.Run(30));
  desktop.Fill(window, 0x0000FF);
  desktop.Sync();
  ASSERT_TRUE(watch.Run(30));
  const auto stopped = started.Value->Stop();
  ASSERT_TRUE(stopped.Ok()) << *stopped.Error();
  const auto& summary = stopped.Value();
  const auto path = folder / "window.mp4";
  EXPECT_EQ(RunFfprobe("-select_streams v -count_frames -show_entries "
                       "stream=codec_name,width,height,color_space,color_range,nb_read_frames -of csv=p=0 " +
                       Quote(path)),
            "h264,96,64,tv,bt709," + std::to_string(summary.FramesWritten) + "\n");
  EXPECT_EQ(
      RunFfprobe("-select_streams a -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 " + Quote(path)),
      "aac,48000,2\n");
  const double durationSeconds = double(summary.Duration.count()) / 1e7;
  EXPECT_NEAR(Probe("-select_streams v -show_entries stream=duration", path), durationSeconds, 0.001);
  // The sound runs until the stop; the last frame lasts a period (1/30 s) from its start, which
  // may lie just before the stop. So the sound ends within that period and one AAC frame of the
  // video's end, and never after it.
  const double soundEnd = Probe("-select_streams a -show_entries stream=duration", path) +
                          Probe("-select_streams a -show_entries stream=start_time", path);
  EXPECT_LE(soundEnd, durationSeconds + 0.001);
  EXPECT_GE(soundEnd, durationSeconds - 1.0 / 30 - 1024.0 / 48000);
  EXPECT_NE(testing::CommandOutput("grep -c moof " + Quote(path) + " || true"), "0\n");
  const auto pixels = CentrePixels(path);
  ASSERT_EQ(pixels.size(), std::size_t(summary.FramesWritten));
  EXPECT_GT(pixels.front()[0], 200);
  EXPECT_LT(pixels.front()[2], 60);
  EXPECT_GT(pixels.back()[2], 200);
  EXPECT_LT(pixels.back()[0], 60);
}

// A window under 64x64 is letterboxed into 64x64 and keeps that size when resized; closing it
// stops the recording once, and a later Stop gives the same summary. Without sound the file has
// one stream and the encoder's log line ends ", no audio".
TEST(ScreenRecorderRecordingTest, ASmallWindowIsLetterboxedAndItsClosingStopsOnce) {
  testing::TempFolder folder;
  testing::PrivateXServer server(320, 240);
  testing::TestDesktop desktop;
  const xcb_window_t window = ShownWindow(desktop, 40, 30, 0x00FF00);
  auto item = ScreenCapture::ForWindow(window);
  ASSERT_TRUE(item.Ok()) << *item.Error();
  RecordingWatch watch;
  const auto path = folder / "small.mp4";
  auto started =
      ScreenRecorder::Start(ScreenCaptureTarget::Of(item.Value()), RecordingOptions(path), watch.Log(), watch.Seams());
  ASSERT_TRUE(started.Ok()) << *started.Error;
  started.Value->Stopped().Subscribe([&](const std::string& text) { watch.OnStopped(text); });
  ASSERT_TRUE(watch.Run(15));
  desktop.Resize(window, 50, 50);
  desktop.Sync();
  ASSERT_TRUE(watch.Run(15));
  desktop.Destroy(window);
  desktop.Sync();
  ASSERT_TRUE(watch.WaitStopped());
  const auto stopped = started.Value->Stop();
  ASSERT_TRUE(stopped.Ok()) << *stopped.Error();
  const auto texts = watch.StoppedTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], fmt::format("The recorded window or display closed. Saved {:.1f} s to {}.",
                                  double(stopped.Value().Duration.count()) / 1e7, path.string()));
  EXPECT_EQ(started.Value->Stop().Value(), stopped.Value());
  EXPECT_EQ(RunFfprobe("-show_entries stream=codec_name,width,height -of csv=p=0 " + Quote(path)), "h264,64,64\n");
  bool noAudio = false;
  for (const auto& line : watch.Lines())
    noAudio |= line.starts_with("Screen recording encoder: ") && line.ends_with(", no audio");
  EXPECT_TRUE(noAudio);
  // The picture's rows above and below the 64x48 picture are video black.
  const std::string top = testing::CommandOutput("ffmpeg -v error -i " + Quote(path) +
                                                 " -frames:v 1 -vf crop=64:4:0:0 -f rawvideo -pix_fmt gray -");
  for (const char luma : top) EXPECT_LE(std::uint8_t(luma), 20);
}

// A recording in a child process killed after about 2 s (60 frame periods) leaves a file that
// plays up to its last fragment.
TEST(ScreenRecorderRecordingTest, AKilledRecordingPlaysUpToItsLastFragment) {
  testing::TempFolder folder;
  testing::PrivateXServer server(320, 240);
  testing::TestDesktop desktop;
  const xcb_window_t window = ShownWindow(desktop, 64, 48, 0xFFFF00);
  const auto path = folder / "killed.mp4";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RecordingWatch watch;
    auto item = ScreenCapture::ForWindow(window);
    if (!item.Ok()) _exit(2);
    auto started = ScreenRecorder::Start(ScreenCaptureTarget::Of(item.Value()), RecordingOptions(path), watch.Log(),
                                         watch.Seams());
    if (!started.Ok() || !watch.Run(60) || write(ready[1], "r", 1) != 1) _exit(3);
    for (;;) pause();
  }
  close(ready[1]);
  char signal = 0;
  const bool recorded = read(ready[0], &signal, 1) == 1;
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(recorded) << "the child could not record";
  const int frames =
      std::stoi(RunFfprobe("-select_streams v -count_frames -show_entries stream=nb_read_frames "
                           "-of csv=p=0 " +
                           Quote(path)));
  EXPECT_GE(frames, 30) << "at least the first second's fragment";
}

}  // namespace
}  // namespace pelmorant
