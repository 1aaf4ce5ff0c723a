/*
 * Replaces the background of camera-style NV12 frames by a blur or a picture, using a mask from a
 * segmentation model. SetMode starts loading the model on the pool the first time an effect is
 * chosen, and Process uses it once it is there, composing frames without it until then. The lock
 * guards the mode, the picture, the loading and the compositor, so a mode change waits for the
 * frame in progress. Model failures go to the report callback, and frames keep flowing.
 */
#include "engine/background/BackgroundEffect.h"

#include <algorithm>
#include <stdexcept>

#include "model/core/ArgumentError.h"
#include "model/core/ExceptionText.h"
#include "model/frames/Nv12Frame.h"

namespace pelmorant {
namespace {

constexpr const char* kUnavailablePrefix = "Background effects are unavailable: ";

// Takes the pointer by value so the coroutine keeps the operation alive while it waits; a null one
// means no loading, and it ends without waiting.
Task<> AwaitLoading(std::shared_ptr<OnceOperation> operation, IExecutor& resumeOn) {
  if (operation) co_await operation->WaitAsync(resumeOn);
}

}  // namespace

std::shared_ptr<BackgroundEffect> BackgroundEffect::Create(SegmenterFactory segmenterFactory, ReportCallback report,
                                                           std::shared_ptr<IExecutor> pool) {
  // The effect must be owned by a shared_ptr, because Load calls shared_from_this.
  return std::make_shared<BackgroundEffect>(Passkey{}, std::move(segmenterFactory), std::move(report),
                                            std::move(pool));
}

BackgroundEffect::BackgroundEffect(Passkey, SegmenterFactory segmenterFactory, ReportCallback report,
                                   std::shared_ptr<IExecutor> pool)
    : segmenterFactory_(std::move(segmenterFactory)),
      report_(std::move(report)),
      pool_(std::move(pool)),
      modelInput_(BackgroundCompositor::kModelInputValues),
      mask_(BackgroundCompositor::kMaskValues) {}

BackgroundEffect::~BackgroundEffect() { Dispose(); }

Task<> BackgroundEffect::Loaded(IExecutor& resumeOn) {
  std::shared_ptr<OnceOperation> operation;
  {
    MutexLock lock(lock_);
    // The operation shares the loading's life, so the wait may outlive a dropped loading.
    if (loading_) operation = std::shared_ptr<OnceOperation>(loading_, &loading_->Operation);
  }
  return AwaitLoading(std::move(operation), resumeOn);
}

void BackgroundEffect::SetBlurStrength(std::int32_t strength) {
  if (strength < 0 || strength > kMaxBlurStrength) {
    throw ArgumentOutOfRangeError("BlurStrength", ArgumentOutOfRangeError::kDefaultMessage, std::to_string(strength));
  }
  // Stored without the lock, so a change need not wait for a frame being processed; Process picks
  // it up at the next frame it blurs.
  blurStrength_.store(strength, std::memory_order_relaxed);
}

BackgroundMode BackgroundEffect::Mode() const {
  MutexLock lock(lock_);
  return mode_;
}

void BackgroundEffect::SetMode(BackgroundMode mode, std::vector<std::uint8_t> picture) {
  // Checked before anything changes, so a picture of the wrong size leaves the mode as it was.
  if (mode == BackgroundMode::Image && picture.size() != kNv12FrameBytes) {
    throw ArgumentError("A background image must be a " + std::to_string(kNv12FrameBytes) + "-byte NV12 frame.",
                        "picture");
  }
  std::shared_ptr<Loading> start;
  {
    MutexLock lock(lock_);
    ThrowIfDisposed();
    // A mask from before the effect was off no longer fits the scene. A switch between Blur and
    // Image keeps it.
    if (mode_ == BackgroundMode::Off) compositor_.ForgetMask();
    mode_ = mode;
    picture_ = mode == BackgroundMode::Image ? std::move(picture) : std::vector<std::uint8_t>{};
    // Dropping a failed loading makes choosing an effect again a new try; a running or finished
    // one is kept.
    if (mode != BackgroundMode::Off && loading_ && loading_->Failed) {
      loading_.reset();
      unavailability_.reset();
    }
    if (mode != BackgroundMode::Off && !loading_) start = loading_ = std::make_shared<Loading>();
  }
  // Started after the lock is released, since the work takes that lock itself.
  if (start) Load(start);
}

void BackgroundEffect::Load(const std::shared_ptr<Loading>& loading) {
  // The work keeps the effect alive until the loading has ended.
  loading->Operation.Start(*pool_, [self = shared_from_this(), loading] {
    std::unique_ptr<ISegmenter> segmenter;
    try {
      segmenter = self->segmenterFactory_();
      if (!segmenter) throw std::runtime_error("The background model could not be loaded.");
    } catch (...) {
      const std::string text = kUnavailablePrefix + ExceptionMessage(std::current_exception());
      {
        MutexLock lock(self->lock_);
        loading->Failed = true;
        // Dispose may have dropped this loading meanwhile; its failure is then not recorded,
        // though it is still reported below.
        if (self->loading_ == loading) self->unavailability_ = text;
      }
      self->report_(text);
      // Thrown on so that the operation fails and those waiting through Loaded learn of it.
      throw;
    }
    MutexLock lock(self->lock_);
    // A disposed effect releases the segmenter at once (when `segmenter` ends, after the lock).
    if (!self->disposed_) loading->Segmenter = std::move(segmenter);
  });
}

bool BackgroundEffect::Process(const Nv12View& frame, std::span<std::uint8_t> output) {
  MutexLock lock(lock_);
  // Tested before the disposed check, so a disposed effect that is off returns false instead of
  // throwing.
  if (mode_ == BackgroundMode::Off) return false;
  ThrowIfDisposed();
  if (loading_ && loading_->Segmenter) {
    // The first mask as soon as possible, then every second frame.
    if (!compositor_.HasMask() || frameCount_++ % 2 == 1) Segment(frame, *loading_->Segmenter);
  }
  if (mode_ == BackgroundMode::Blur) {
    compositor_.ComposeBlurred(frame, blurStrength_.load(std::memory_order_relaxed), output);
  } else {
    compositor_.Compose(frame, picture_, output);
  }
  return true;
}

void BackgroundEffect::Segment(const Nv12View& frame, ISegmenter& segmenter) {
  try {
    compositor_.ModelInput(frame, modelInput_);
    segmenter.Segment(modelInput_, mask_);
    compositor_.UpdateMask(mask_);
    lastModelFailure_.clear();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    // Without a mask this frame is composed as all background, and the next one runs the model
    // again at once.
    compositor_.ForgetMask();
    const std::string message = ExceptionMessage(error);
    // The same failure on frame after frame is reported once; a frame that succeeds clears the
    // text, so a later failure is reported anew.
    if (message == lastModelFailure_) return;
    lastModelFailure_ = message;
    report_("Background effect: the model failed on a frame, which was sent all background: " +
            ExceptionSimpleTypeName(error) + ": " + message);
  }
}

void BackgroundEffect::Restart() {
  MutexLock lock(lock_);
  compositor_.ForgetMask();
}

void BackgroundEffect::Report(const std::exception_ptr& error) {
  {
    MutexLock lock(lock_);
    const std::string message = ExceptionMessage(error);
    if (message == lastDroppedFrame_) return;
    lastDroppedFrame_ = message;
  }
  report_("Background effect: a frame was dropped: " + DescribeException(error));
}

std::optional<std::string> BackgroundEffect::Unavailability() const {
  MutexLock lock(lock_);
  return unavailability_;
}

void BackgroundEffect::Dispose() {
  // Declared outside the locked block so the segmenter is destroyed after the lock is released. It
  // is moved out because a waiter from Loaded may still keep the loading alive.
  std::unique_ptr<ISegmenter> segmenter;
  {
    MutexLock lock(lock_);
    if (disposed_) return;
    disposed_ = true;
    if (loading_) segmenter = std::move(loading_->Segmenter);
    loading_.reset();
  }
}

void BackgroundEffect::ThrowIfDisposed() const {
  if (disposed_) throw std::logic_error("Cannot access a disposed object: BackgroundEffect.");
}

}  // namespace pelmorant
