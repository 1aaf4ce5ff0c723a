#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "model/core/Result.h"
#include "model/markup/MarkupPictures.h"
#include "model/pictures/Resampler.h"
#include "platform/screen/CaptureItem.h"

namespace pelmorant {

// Sends pictures of a shared display or window to the guests of a Markup Session: the capture
// keeps only the newest frame (pointer blended in), and the thread "Pelmorant Markup pictures"
// turns it, at most five times a second and only when it changed or a guest was admitted, into a
// JPEG picture at most 1,280 pixels wide, preceded by "aspect" when the size changed or a guest
// needs it. The senders are called under the lock, on that thread, never after Dispose.
class ScreenPictures {
 public:
  using SendText = std::function<void(std::string)>;
  using SendPicture = std::function<void(std::vector<std::uint8_t>)>;
  using Log = std::function<void(const std::string&)>;

  static constexpr std::int32_t kJpegQuality = 60;

  // The running sender, or "Pictures of the screen cannot start: " + the capture's failure.
  static Result<std::shared_ptr<ScreenPictures>> Start(std::shared_ptr<CaptureItem> item, float scale,
                                                       SendText sendText, SendPicture sendPicture, Log log);

  ~ScreenPictures();
  ScreenPictures(const ScreenPictures&) = delete;
  ScreenPictures& operator=(const ScreenPictures&) = delete;

  // The next due picture goes out even when the screen did not change, with "aspect" in front.
  void Admitted();
  // Stops the capture, then waits for the picture thread (an encode in flight finishes and sends
  // nothing). A second call does nothing. Not from a sender.
  void Dispose();

  // What encoding keeps from one picture to the next: the resampler of the last size and its output.
  struct Scaling {
    std::optional<Resampler> Resize;
    CaptureSize From;
    std::vector<std::uint8_t> Scaled;
  };

  // Scales straight BGRA `pixels` of `size` to MarkupPictures::TargetSize and encodes them as the
  // JPEG picture the guests get (quality 60, 4:2:0).
  static std::vector<std::uint8_t> Encode(std::span<const std::uint8_t> pixels, CaptureSize size, Scaling& scaling);

 private:
  ScreenPictures(std::shared_ptr<CaptureItem> item, float scale, SendText sendText, SendPicture sendPicture, Log log);

  void OnFrame(const CaptureFrame& frame);
  void Run();
  // Reads the newest frame and sends its picture when due; called and returns with `lock` held.
  void Tick(std::unique_lock<std::mutex>& lock);

  const std::shared_ptr<CaptureItem> item_;
  const SendText sendText_;
  const SendPicture sendPicture_;
  const Log log_;

  // Guards everything below but the picture thread's own buffers.
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  bool stopped_ = false;
  bool frameReady_ = false;
  MarkupPictures pacer_;
  // The newest frame, copied in by the capture thread; newFrame_ until a tick takes it.
  std::vector<std::byte> latest_;
  CaptureSize latestSize_;
  bool newFrame_ = false;
  // The frame a tick offers (the last one taken from latest_, traded with it under the lock), while
  // holdsFrame_; a taken offer trades it for the pacer's buffer, and the pacer's copy is encoded
  // outside the lock.
  std::vector<std::byte> pixels_;
  bool holdsFrame_ = false;

  // The picture thread's own.
  CaptureSize pixelsSize_;
  Scaling scaling_;
  bool tickFailureLogged_ = false;

  std::unique_ptr<CaptureFrameSource> frames_;
  std::thread thread_;
};

}  // namespace pelmorant
