#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/clips/RecordingSummary.h"
#include "model/core/Result.h"
#include "model/frames/Nv12View.h"

namespace pelmorant {

// Where a recorder's frames go: an H.264 encoder writing an MP4 file.
class IClipWriter {
 public:
  virtual ~IClipWriter() = default;
  // Encodes frame `index` (a packed 1920x1080 NV12 frame). Throws on failure.
  virtual void Write(std::span<const std::uint8_t> frame, std::int64_t index) = 0;
  // Completes the file. Throws on failure.
  virtual void Finish() = 0;
  // "hardware" or "software" + " (" + the encoder's name + ")".
  virtual std::string Encoder() const = 0;
};

// Makes a writer for a new file with the hardware or the software encoder; throws on failure
// (PlatformError with FFmpeg's code where there is one) and leaves no file behind then.
using ClipWriterFactory = std::function<std::unique_ptr<IClipWriter>(const std::filesystem::path&, bool hardware)>;

// Records live frames into a new Stand-In clip: an MP4 file with one H.264 stream, 1920x1080
// at 30 frames a second and 12 Mbit/s, no sound. The tick offers each frame with TryWrite,
// which copies it into one of 8 pooled buffers and queues it (at most 8) for the thread
// "Pelmorant recorder" without ever waiting; a frame that finds no room is dropped and counted.
//
// Calling order: Start, TryWrite from one thread at a time, optionally Abandon, then Stop once
// after the last TryWrite.
class ClipRecorder {
 public:
  using Log = std::function<void(const std::string&)>;

  static constexpr int kPoolSize = 8;

  // A running recorder, hardware encoder first, then software; or "Could not start the software
  // H.264 encoder: " + description + " (hardware attempt: " + the hardware text + ")".
  static Result<std::unique_ptr<ClipRecorder>> Start(const std::filesystem::path& path, Log log,
                                                     ClipWriterFactory factory = MediaWriterFactory());

  // Writers over FFmpeg (MediaWriter).
  static ClipWriterFactory MediaWriterFactory();

  // Stops (as an abandoned recording) when Stop was not called.
  ~ClipRecorder();
  ClipRecorder(const ClipRecorder&) = delete;
  ClipRecorder& operator=(const ClipRecorder&) = delete;

  // Offers one packed 1920x1080 NV12 frame (else ArgumentError): true when it was queued, false
  // when it was dropped. Never blocks or allocates.
  bool TryWrite(const Nv12View& frame);

  const std::string& Encoder() const { return encoder_; }

  // Records the reason as the failure unless one is recorded already; nothing more is written
  // and Stop deletes the file.
  void Abandon(const std::string& reason);

  // Ends the recording: the recorded failure, "Finalizing " + path + " failed: " + description,
  // "No Live Source frames were recorded.", or the summary. The file is deleted after a failure
  // or when no frame was written.
  Result<RecordingSummary> Stop();

  // How a failed FFmpeg or system call reads in the recorder's messages: its code and message,
  // else the error's own message.
  static std::string DescribeFailure(const std::exception& error);

 private:
  ClipRecorder(std::filesystem::path path, std::unique_ptr<IClipWriter> writer, Log log);

  void EncodeLoop();
  // Records `text` as the failure unless one is recorded already.
  void Fail(const std::string& text);
  std::optional<std::string> Failure() const;
  void TryDelete() const;

  const std::filesystem::path path_;
  std::unique_ptr<IClipWriter> writer_;
  const std::string encoder_;
  const Log log_;
  std::vector<std::uint8_t> pool_;
  std::mutex lock_;  // guards the free list, the queue and the completed flag; never held while copying
  std::condition_variable queued_;
  std::array<int, kPoolSize> freeBuffers_{};
  int freeCount_ = kPoolSize;
  std::array<int, kPoolSize> queue_{};
  int queueStart_ = 0;
  int queueCount_ = 0;
  bool completed_ = false;
  std::int64_t taken_ = 0;  // the recorder thread's own until Stop has joined it
  std::atomic<std::int64_t> dropped_{0};
  mutable std::mutex failureLock_;
  std::optional<std::string> failure_;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace pelmorant
