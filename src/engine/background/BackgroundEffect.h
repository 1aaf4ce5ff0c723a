#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/background/ISegmenter.h"
#include "model/background/BackgroundCompositor.h"
#include "model/background/BackgroundMode.h"
#include "model/core/Executor.h"
#include "model/core/Mutex.h"
#include "model/core/OnceOperation.h"
#include "model/core/Task.h"
#include "model/frames/Nv12View.h"

namespace pelmorant {

// The background behind the user in the camera picture: blurred, or replaced by a picture,
// through a person mask from the segmenter. The segmenter is loaded on the thread pool when an
// effect is first turned on; until it has loaded (or when it failed), frames are composed with
// the mask they have, which is none after turning on: they show only the background.
//
// To run it in the engine, wrap the Live Source in a BackgroundLiveSource with the effect, start
// the engine with the wrapper, and turn the effect on with SetMode (a picture from
// BackgroundImage::Load for Image); OnnxSegmenter::Load of the "ai" add-on's folder makes the
// segmenter.
//
// Process runs on the camera's frame thread and holds the effect lock for the whole frame,
// segmentation included; the other members come from the UI thread or the thread pool. Every
// buffer is made at construction, so a frame allocates nothing.
class BackgroundEffect : public std::enable_shared_from_this<BackgroundEffect> {
  struct Passkey {};

 public:
  // Makes the segmenter; may throw, which makes the effects unavailable until the next turning on.
  using SegmenterFactory = std::function<std::unique_ptr<ISegmenter>()>;
  // Told the effect's reports (the application log).
  using ReportCallback = std::function<void(const std::string&)>;

  static constexpr std::int32_t kMaxBlurStrength = 100;

  // The segmenter is loaded on `pool`, which must outlive the loading.
  static std::shared_ptr<BackgroundEffect> Create(SegmenterFactory segmenterFactory, ReportCallback report,
                                                  std::shared_ptr<IExecutor> pool);

  BackgroundEffect(Passkey, SegmenterFactory segmenterFactory, ReportCallback report, std::shared_ptr<IExecutor> pool);
  ~BackgroundEffect();
  BackgroundEffect(const BackgroundEffect&) = delete;
  BackgroundEffect& operator=(const BackgroundEffect&) = delete;

  // Completes on `resumeOn` once the current loading of the segmenter has ended, at once when
  // none was ever started; rethrows the loading's error.
  Task<> Loaded(IExecutor& resumeOn) EXCLUDES(lock_);

  // 0 (the frame itself) to 100 (fully blurred); takes effect on the next frame. Another value
  // throws ArgumentOutOfRangeError.
  std::int32_t BlurStrength() const { return blurStrength_.load(std::memory_order_relaxed); }
  void SetBlurStrength(std::int32_t strength);

  BackgroundMode Mode() const EXCLUDES(lock_);
  // `picture` is a 3,110,400-byte NV12 frame for Image (ArgumentError otherwise, changing
  // nothing) and ignored for the other modes. Turning an effect on from Off starts from an
  // empty mask and starts loading the segmenter unless it has loaded or is loading.
  void SetMode(BackgroundMode mode, std::vector<std::uint8_t> picture = {}) EXCLUDES(lock_);

  // Writes the composed 1920x1080 frame into `output` (3,110,400 bytes) and returns true; false
  // when the mode is Off.
  bool Process(const Nv12View& frame, std::span<std::uint8_t> output) EXCLUDES(lock_);

  // Forgets the mask: the next frames start from an empty one.
  void Restart() EXCLUDES(lock_);

  // Reports a dropped frame, once per distinct message.
  void Report(const std::exception_ptr& error) EXCLUDES(lock_);

  // "Background effects are unavailable: " + why, while the last loading failed; else none.
  std::optional<std::string> Unavailability() const EXCLUDES(lock_);

  // Ends the effect and releases the segmenter (when a loading still runs, as soon as it ends).
  // SetMode and Process then throw; a second call does nothing.
  void Dispose() EXCLUDES(lock_);

 private:
  // One loading of the segmenter; shared with the work that runs it.
  struct Loading {
    OnceOperation Operation;
    std::unique_ptr<ISegmenter> Segmenter;  // under the effect lock; set once loaded
    bool Failed = false;                    // under the effect lock
  };

  void Load(const std::shared_ptr<Loading>& loading);
  void Segment(const Nv12View& frame, ISegmenter& segmenter) REQUIRES(lock_);
  void ThrowIfDisposed() const REQUIRES(lock_);

  const SegmenterFactory segmenterFactory_;
  const ReportCallback report_;
  const std::shared_ptr<IExecutor> pool_;
  std::atomic<std::int32_t> blurStrength_{kMaxBlurStrength};

  mutable Mutex lock_;
  BackgroundCompositor compositor_ GUARDED_BY(lock_);
  std::vector<float> modelInput_ GUARDED_BY(lock_);
  std::vector<float> mask_ GUARDED_BY(lock_);
  std::shared_ptr<Loading> loading_ GUARDED_BY(lock_);
  std::vector<std::uint8_t> picture_ GUARDED_BY(lock_);
  std::optional<std::string> unavailability_ GUARDED_BY(lock_);
  std::string lastModelFailure_ GUARDED_BY(lock_);
  std::string lastDroppedFrame_ GUARDED_BY(lock_);
  std::int64_t frameCount_ GUARDED_BY(lock_) = 0;
  BackgroundMode mode_ GUARDED_BY(lock_) = BackgroundMode::Off;
  bool disposed_ GUARDED_BY(lock_) = false;
};

}  // namespace pelmorant
