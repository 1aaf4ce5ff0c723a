/*
 * Follows frames from the caller through a fixed pool of buffers to a writer on another thread,
 * and on to the finished file and its summary. TryWrite never waits: it copes with a slow or
 * broken writer by dropping frames. Fake writers share a WriteLog with the test, which can hold,
 * fail or count their writes, while real ones produce files that are checked with ffprobe. Stop
 * ends a recording with a summary or with the reason for its failure, and a failed recording
 * leaves no file.
 */
#include "engine/clips/ClipRecorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "model/frames/Nv12Frame.h"
#include "platform/core/PlatformError.h"
#include "support/Files.h"
#include "support/MediaFiles.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::Quote;
using testing::RunFfprobe;
using testing::TempFolder;

// Limits the waits on a WriteLog and the polling loop below, so that a stuck writer fails the test
// there instead of hanging it.
constexpr auto kRecorderWaitCap = std::chrono::seconds(60);

// Counts the frames a writer has finished and lets a test wait for them; can hold writes back
// and fail one.
class WriteLog {
 public:
  void Hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  // Only releasing needs to wake anyone: a writer held in Begin waits for held_ to become false.
  void Release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  // Takes no lock, so it must be called before the recorder starts, as Begin reads the value on
  // the writer's thread.
  void FailAt(std::int64_t index) { failAt_ = index; }

  // Called by the writer around each frame.
  void Begin(std::int64_t index) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !held_; });
    if (index == failAt_) {
      // The failed frame counts as done here because its End is never reached. Without this, a
      // test waiting for that frame would run into the time limit.
      ++done_;
      changed_.notify_all();
      throw std::runtime_error("the encoder broke");
    }
  }
  void End() {
    std::lock_guard lock(mutex_);
    ++done_;
    changed_.notify_all();
  }
  // The count covers all frames since the log was made, not those since the last call. False means
  // that the time ran out.
  bool WaitDone(std::int64_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kRecorderWaitCap, [&] { return done_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  // Frame indices start at 0, so -1 fails no frame.
  std::int64_t failAt_ = -1;
  std::int64_t done_ = 0;
};

// A writer that encodes nothing: it creates the file like a real one, reports to a WriteLog and
// passes frames on to an inner writer when it has one.
class LoggedWriter final : public IClipWriter {
 public:
  LoggedWriter(std::shared_ptr<WriteLog> log, std::unique_ptr<IClipWriter> inner, const std::filesystem::path& path)
      : log_(std::move(log)), inner_(std::move(inner)) {
    // The empty file lets tests check that a failed recording deletes it. An inner writer creates
    // its own file.
    if (!inner_) testing::WriteText(path, "");
  }
  void Write(std::span<const std::uint8_t> frame, std::int64_t index) override {
    // Holding and failing take effect before the inner writer sees the frame, and End counts it
    // only after the inner write has returned.
    log_->Begin(index);
    if (inner_) inner_->Write(frame, index);
    log_->End();
  }
  void Finish() override {
    if (inner_) inner_->Finish();
  }
  // The name must begin with "software", as the fallback test looks for that.
  std::string Encoder() const override { return inner_ ? inner_->Encoder() : "software (test)"; }

 private:
  std::shared_ptr<WriteLog> log_;
  std::unique_ptr<IClipWriter> inner_;
};

// Fake writers only; the hardware attempt fails as it does without a VAAPI device.
ClipWriterFactory FakeFactory(std::shared_ptr<WriteLog> log) {
  // The writers share ownership of the log, so it stays alive for as long as the recorder's thread
  // may use it.
  return [log](const std::filesystem::path& path, bool hardware) -> std::unique_ptr<IClipWriter> {
    if (hardware) throw PlatformError("av_hwdevice_ctx_create", -5, "Input/output error");
    return std::make_unique<LoggedWriter>(log, nullptr, path);
  };
}

// Real writers, logged.
ClipWriterFactory LoggedMediaFactory(std::shared_ptr<WriteLog> log) {
  return [log](const std::filesystem::path& path, bool hardware) -> std::unique_ptr<IClipWriter> {
    // The real writer is made first. If the hardware one throws, no LoggedWriter exists yet, and
    // the error reaches the recorder, which can then try software.
    return std::make_unique<LoggedWriter>(log, ClipRecorder::MediaWriterFactory()(path, hardware), path);
  };
}

// Frame n: a picture that moves, so that the encoder has work to do.
std::vector<std::uint8_t> MovingFrame(int n) {
  // 128 everywhere gives neutral chroma, and the loop then overwrites the luma part only.
  std::vector<std::uint8_t> frame(kNv12FrameBytes, 128);
  for (std::size_t i = 0; i < kNv12LumaBytes; ++i) {
    const std::size_t x = i % kNv12Width;
    const std::size_t y = i / kNv12Width;
    // Diagonal stripes 16 pixels wide with luma 16 and 216, moving 8 pixels per frame. The top
    // left pixel is 16 for n = 0 and 1, 216 for n = 2 and 3, and 16 again for n = 4.
    frame[i] = static_cast<std::uint8_t>(16 + ((x + y + 8 * std::size_t(n)) / 16 % 2) * 200);
  }
  return frame;
}

std::unique_ptr<ClipRecorder> Started(const std::filesystem::path& path, ClipWriterFactory factory,
                                      std::vector<std::string>* logged = nullptr) {
  Result<std::unique_ptr<ClipRecorder>> recorder = ClipRecorder::Start(
      path, [logged](const std::string& line) { if (logged) logged->push_back(line); }, std::move(factory));
  EXPECT_TRUE(recorder.Ok()) << recorder.Error().value_or("");
  return std::move(recorder).Value();
}

bool HasVaapiDevice() {
  // With an error code, a missing /dev/dri gives an empty iteration and so the answer false, where
  // the plain constructor would throw.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ignored)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

TEST(ClipRecorderTest, NinetyFramesBecomeAnH264ClipAt30FramesASecond) {
  const TempFolder folder;
  const auto path = folder / "clip.mp4";
  const auto log = std::make_shared<WriteLog>();
  const auto recorder = Started(path, LoggedMediaFactory(log));
  // On a machine with a render node either encoder may be in use, so the name is certain only
  // without one.
  if (!HasVaapiDevice()) {
    EXPECT_EQ(recorder->Encoder(), "software (libx264)");
  }
  std::vector<std::vector<std::uint8_t>> frames;
  // Eight pictures are made up front and used in turn, as 90 separate frames would take 280 MB.
  for (int n = 0; n < 8; ++n) frames.push_back(MovingFrame(n));
  for (int n = 0; n < 90; ++n) {
    // At most 7 frames in flight (a finished frame's buffer may not be back yet), so none is dropped.
    if (n >= ClipRecorder::kPoolSize - 1) {
      // With a pool of 8, frame 7 waits until 1 frame is done: 6 are then in flight, and this one
      // makes 7.
      ASSERT_TRUE(log->WaitDone(n - ClipRecorder::kPoolSize + 2));
    }
    ASSERT_TRUE(recorder->TryWrite(Nv12View::FromFrame(frames[std::size_t(n % 8)])));
  }
  const Result<RecordingSummary> summary = recorder->Stop();
  ASSERT_TRUE(summary.Ok()) << *summary.Error();
  EXPECT_EQ(summary.Value(), (RecordingSummary{path.string(), 90, 0, recorder->Encoder()}));
  EXPECT_EQ(RunFfprobe("-count_frames -select_streams v -show_entries "
                       "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of default=noprint_wrappers=1 " +
                       Quote(path)),
            "codec_name=h264\nwidth=1920\nheight=1080\nr_frame_rate=30/1\nnb_read_frames=90\n");
  // Frame n is shown at n / 30 s and lasts 1/30 s: 3 s in all.
  std::istringstream packets(RunFfprobe("-select_streams v -show_entries packet=pts_time,duration_time -of csv=p=0 " +
                                        Quote(path)));
  std::vector<double> times;
  // Each line holds the time and the duration of one packet, separated by a comma.
  for (std::string line; std::getline(packets, line);) {
    const auto comma = line.find(',');
    times.push_back(std::stod(line.substr(0, comma)));
    EXPECT_NEAR(std::stod(line.substr(comma + 1)), 1.0 / 30, 1e-4) << line;
  }
  // Packets are listed in the order in which they are decoded, which differs from the order of
  // display when the encoder uses B-frames.
  std::sort(times.begin(), times.end());
  ASSERT_EQ(times.size(), 90u);
  for (std::size_t n = 0; n < times.size(); ++n) EXPECT_NEAR(times[n], double(n) / 30, 1e-4) << n;
}

TEST(ClipRecorderTest, StoppingWithoutFramesDeletesTheFile) {
  const TempFolder folder;
  const auto recorder = Started(folder / "clip.mp4", ClipRecorder::MediaWriterFactory());
  // The file exists from the start, before any frame, so Stop has something to delete.
  ASSERT_TRUE(std::filesystem::exists(folder / "clip.mp4"));
  EXPECT_EQ(recorder->Stop().Error(), "No Live Source frames were recorded.");
  EXPECT_FALSE(std::filesystem::exists(folder / "clip.mp4"));
}

TEST(ClipRecorderTest, AnAbandonedRecordingLeavesNoFile) {
  const TempFolder folder;
  const auto recorder = Started(folder / "clip.mp4", ClipRecorder::MediaWriterFactory());
  const auto frame = MovingFrame(0);
  EXPECT_TRUE(recorder->TryWrite(Nv12View::FromFrame(frame)));
  recorder->Abandon("The Live Source went away.");
  // The first reason stays, and Stop returns that one.
  recorder->Abandon("A later reason.");
  EXPECT_EQ(recorder->Stop().Error(), "The Live Source went away.");
  EXPECT_FALSE(std::filesystem::exists(folder / "clip.mp4"));
}

TEST(ClipRecorderTest, ASlowEncoderNeverHoldsUpTheCallerAndDropsAreCounted) {
  const TempFolder folder;
  const auto log = std::make_shared<WriteLog>();
  // Held before the recorder starts, so that not even the first frame can be finished and give its
  // buffer back.
  log->Hold();
  const auto recorder = Started(folder / "clip.mp4", FakeFactory(log));
  const std::vector<std::uint8_t> frame(kNv12FrameBytes, 16);
  // The frame that the writer is holding keeps its buffer too, so 8 frames use up the pool and the
  // ninth finds none.
  for (int n = 0; n < 8; ++n) EXPECT_TRUE(recorder->TryWrite(Nv12View::FromFrame(frame))) << n;
  EXPECT_FALSE(recorder->TryWrite(Nv12View::FromFrame(frame)));
  // Must come before Stop, which has the queued frames written first: all 8 are in the summary,
  // and a held writer would never get through them.
  log->Release();
  const Result<RecordingSummary> summary = recorder->Stop();
  ASSERT_TRUE(summary.Ok()) << *summary.Error();
  EXPECT_EQ(summary.Value().FramesWritten, 8);
  EXPECT_EQ(summary.Value().FramesDropped, 1);
  EXPECT_EQ(summary.Value().Encoder, "software (test)");
}

TEST(ClipRecorderTest, AfterAnEncodingFailureFreeBuffersRunOutAndTheFileGoes) {
  const TempFolder folder;
  const auto log = std::make_shared<WriteLog>();
  // Index 2 is the third frame, so two frames are written before the failure, as the message at
  // the end says.
  log->FailAt(2);
  const auto recorder = Started(folder / "clip.mp4", FakeFactory(log));
  const std::vector<std::uint8_t> frame(kNv12FrameBytes, 16);
  for (int n = 0; n < 3; ++n) EXPECT_TRUE(recorder->TryWrite(Nv12View::FromFrame(frame)));
  ASSERT_TRUE(log->WaitDone(3));
  // Each of the 8 buffers is taken once more (the failed frame's may take a moment to come back)
  // and then kept: every later frame is dropped.
  int accepted = 0;
  for (const auto until = std::chrono::steady_clock::now() + kRecorderWaitCap;
       accepted < ClipRecorder::kPoolSize && std::chrono::steady_clock::now() < until;) {
    // A refused call is simply tried again, since the failed frame's buffer may come back a little
    // later than the log counts it.
    accepted += recorder->TryWrite(Nv12View::FromFrame(frame)) ? 1 : 0;
  }
  EXPECT_EQ(accepted, ClipRecorder::kPoolSize);
  // Nothing returns buffers to the pool any more, so the caller gets a plain false until it stops
  // the recording.
  for (int n = 0; n < 10; ++n) EXPECT_FALSE(recorder->TryWrite(Nv12View::FromFrame(frame)));
  EXPECT_EQ(recorder->Stop().Error(), "Encoding failed after 2 frames: the encoder broke");
  EXPECT_FALSE(std::filesystem::exists(folder / "clip.mp4"));
}

TEST(ClipRecorderTest, TheSoftwareEncoderStepsInForTheHardwareOne) {
  const TempFolder folder;
  const auto log = std::make_shared<WriteLog>();
  const auto recorder = Started(folder / "clip.mp4", FakeFactory(log));
  // The factory throws for hardware, so a recorder that starts at all has asked it again for
  // software.
  EXPECT_TRUE(recorder->Encoder().starts_with("software"));
  EXPECT_EQ(recorder->Stop().Error(), "No Live Source frames were recorded.");

  const ClipWriterFactory failing = [](const std::filesystem::path&, bool hardware) -> std::unique_ptr<IClipWriter> {
    if (hardware) throw PlatformError("av_hwdevice_ctx_create", -5, "Input/output error");
    throw PlatformError("avcodec_open2", -22, "Invalid argument");
  };
  // When both attempts fail, the message gives the software error first and keeps the hardware one
  // in brackets. The codes appear as unsigned 32 bits: -22 is 0xFFFFFFEA and -5 is 0xFFFFFFFB.
  EXPECT_EQ(ClipRecorder::Start(folder / "other.mp4", nullptr, failing).Error(),
            "Could not start the software H.264 encoder: 0xFFFFFFEA Invalid argument (hardware attempt: Could not "
            "start the hardware H.264 encoder: 0xFFFFFFFB Input/output error)");
}

TEST(ClipRecorderTest, AnExistingFileIsNeverOverwritten) {
  const TempFolder folder;
  testing::WriteText(folder / "clip.mp4", "someone's file");
  const auto started = ClipRecorder::Start(folder / "clip.mp4", nullptr);
  ASSERT_FALSE(started.Ok());
  EXPECT_NE(started.Error()->find("File exists"), std::string::npos) << *started.Error();
  // The failed start must not clean up either: deleting the path here would destroy a file that
  // the recorder did not make.
  EXPECT_EQ(testing::ReadText(folder / "clip.mp4"), "someone's file");
}

TEST(ClipRecorderTest, SummariesReadAsRecords) {
  EXPECT_EQ((RecordingSummary{"/x/a.mp4", 90, 2, "software (libx264)"}).ToString(),
            "RecordingSummary { Path = /x/a.mp4, FramesWritten = 90, FramesDropped = 2, Encoder = software (libx264) }");
}

}  // namespace
}  // namespace pelmorant
