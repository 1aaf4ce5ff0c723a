#include "engine/clips/ClipRecorder.h"

#include <cstring>
#include <exception>
#include <system_error>

#include <fmt/format.h>

#include "engine/clips/ClipDecoder.h"
#include "model/core/ArgumentError.h"
#include "model/frames/Nv12Frame.h"
#include "platform/core/PlatformError.h"
#include "platform/core/Threads.h"
#include "platform/ffmpeg/MediaWriter.h"

namespace pelmorant {
namespace {

class MediaClipWriter final : public IClipWriter {
 public:
  MediaClipWriter(const std::filesystem::path& path, bool hardware)
      : writer_(path, hardware ? VideoEncoderKind::Hardware : VideoEncoderKind::Software, VideoEncoding{}) {}
  void Write(std::span<const std::uint8_t> frame, std::int64_t index) override { writer_.Write(frame, index); }
  void Finish() override { writer_.Finish(); }
  std::string Encoder() const override { return writer_.Description(); }

 private:
  MediaWriter writer_;
};

// One attempt with one kind of encoder: the writer, or the attempt's error text.
Result<std::unique_ptr<IClipWriter>> Attempt(const ClipWriterFactory& factory, const std::filesystem::path& path,
                                             bool hardware) {
  try {
    return Result<std::unique_ptr<IClipWriter>>::Success(factory(path, hardware));
  } catch (const std::exception& error) {
    return Result<std::unique_ptr<IClipWriter>>::Fail(fmt::format(
        "Could not start the {} H.264 encoder: {}", hardware ? "hardware" : "software", ClipRecorder::DescribeFailure(error)));
  }
}

}  // namespace

ClipWriterFactory ClipRecorder::MediaWriterFactory() {
  return [](const std::filesystem::path& path, bool hardware) -> std::unique_ptr<IClipWriter> {
    return std::make_unique<MediaClipWriter>(path, hardware);
  };
}

std::string ClipRecorder::DescribeFailure(const std::exception& error) {
  if (const auto* platform = dynamic_cast<const PlatformError*>(&error)) {
    // FFmpeg's codes are negative; an errno of a plain system call is positive.
    return platform->Code() < 0 ? ClipDecoder::Describe(platform->Code()) : platform->what();
  }
  return error.what();
}

Result<std::unique_ptr<ClipRecorder>> ClipRecorder::Start(const std::filesystem::path& path, Log log,
                                                          ClipWriterFactory factory) {
  using Outcome = Result<std::unique_ptr<ClipRecorder>>;
  Result<std::unique_ptr<IClipWriter>> writer = Attempt(factory, path, true);
  if (!writer.Ok()) {
    const std::string hardwareError = *writer.Error();
    writer = Attempt(factory, path, false);
    if (!writer.Ok()) return Outcome::Fail(*writer.Error() + " (hardware attempt: " + hardwareError + ")");
  }
  return Outcome::Success(std::unique_ptr<ClipRecorder>(new ClipRecorder(path, std::move(writer).Value(), std::move(log))));
}

ClipRecorder::ClipRecorder(std::filesystem::path path, std::unique_ptr<IClipWriter> writer, Log log)
    : path_(std::move(path)),
      writer_(std::move(writer)),
      encoder_(writer_->Encoder()),
      log_(std::move(log)),
      pool_(kNv12FrameBytes * kPoolSize) {
  for (int i = 0; i < kPoolSize; ++i) freeBuffers_[std::size_t(i)] = i;
  thread_ = std::thread([this] {
    NameCurrentThread("Pelmorant recorder");
    EncodeLoop();
  });
}

ClipRecorder::~ClipRecorder() {
  if (!stopped_) {
    Abandon("The recording was released without being stopped.");
    Stop();
  }
}

bool ClipRecorder::TryWrite(const Nv12View& frame) {
  if (frame.Width() != kNv12Width || frame.Height() != kNv12Height || !frame.Packed()) {
    throw ArgumentError(fmt::format("Frame must be a packed {}x{} frame.", kNv12Width, kNv12Height), "frame");
  }
  int buffer;
  {
    std::lock_guard guard(lock_);
    if (freeCount_ == 0) {
      dropped_.fetch_add(1);
      return false;
    }
    buffer = freeBuffers_[std::size_t(--freeCount_)];
  }
  std::memcpy(pool_.data() + kNv12FrameBytes * std::size_t(buffer), frame.Luma().data(), kNv12FrameBytes);
  // The queue holds at most the pool less this buffer, so it has room.
  std::lock_guard guard(lock_);
  queue_[std::size_t((queueStart_ + queueCount_++) % kPoolSize)] = buffer;
  queued_.notify_one();
  return true;
}

void ClipRecorder::EncodeLoop() {
  bool encodingFailed = false;
  for (;;) {
    int buffer;
    {
      std::unique_lock guard(lock_);
      queued_.wait(guard, [&] { return queueCount_ > 0 || completed_; });
      if (queueCount_ == 0) return;
      buffer = queue_[std::size_t(queueStart_)];
      queueStart_ = (queueStart_ + 1) % kPoolSize;
      --queueCount_;
    }
    // After an encoding failure the remaining frames are taken and dropped, their buffers kept,
    // so that the tick soon finds none free.
    if (encodingFailed) continue;
    if (!Failure()) {
      try {
        writer_->Write(std::span<const std::uint8_t>(pool_).subspan(kNv12FrameBytes * std::size_t(buffer),
                                                                     kNv12FrameBytes),
                       taken_);
      } catch (const std::exception& error) {
        Fail(fmt::format("Encoding failed after {} frames: {}", taken_, error.what()));
        encodingFailed = true;
      }
    }
    if (!encodingFailed) ++taken_;
    std::lock_guard guard(lock_);
    freeBuffers_[std::size_t(freeCount_++)] = buffer;
  }
}

void ClipRecorder::Fail(const std::string& text) {
  std::lock_guard guard(failureLock_);
  if (!failure_) failure_ = text;
}

std::optional<std::string> ClipRecorder::Failure() const {
  std::lock_guard guard(failureLock_);
  return failure_;
}

void ClipRecorder::Abandon(const std::string& reason) { Fail(reason); }

Result<RecordingSummary> ClipRecorder::Stop() {
  if (stopped_) throw std::logic_error("The recorder was stopped already.");
  stopped_ = true;
  {
    std::lock_guard guard(lock_);
    completed_ = true;
  }
  queued_.notify_one();
  thread_.join();
  Result<RecordingSummary> outcome;
  if (const auto failure = Failure()) {
    outcome = Result<RecordingSummary>::Fail(*failure);
  } else if (taken_ > 0) {
    try {
      writer_->Finish();
      outcome = Result<RecordingSummary>::Success(RecordingSummary{path_.string(), taken_, dropped_.load(), encoder_});
    } catch (const std::exception& error) {
      outcome = Result<RecordingSummary>::Fail("Finalizing " + path_.string() + " failed: " + DescribeFailure(error));
    }
  } else {
    outcome = Result<RecordingSummary>::Fail("No Live Source frames were recorded.");
  }
  writer_.reset();
  // A file whose finalising failed is kept: its error names it.
  if (Failure() || taken_ == 0) TryDelete();
  return outcome;
}

void ClipRecorder::TryDelete() const {
  std::error_code error;
  std::filesystem::remove(path_, error);
  if (error && log_) log_("Could not delete the partial recording " + path_.string() + ": " + error.message());
}

}  // namespace pelmorant
