/*
 * Runs a paced loop on its own thread that reads camera frames, converts them to BGRA and posts
 * word of them to the UI thread, with at most one picture in flight. The picture buffers have no
 * lock: the framePending flag says whose turn it is, set by the loop before it posts and cleared
 * by Presented. A gate starts and pauses the loop, and the engine pointer is copied out under a
 * mutex. All of this lives in one shared block that the thread co-owns.
 */
#include "Pelmorant.App/controls/PreviewFeed.h"

#include <vector>

#include "engine/camera/PelmorantEngine.h"
#include "model/core/ExceptionText.h"
#include "model/core/ManualResetEvent.h"
#include "model/core/Mutex.h"
#include "model/frames/Nv12Frame.h"
#include "model/frames/PreviewImage.h"
#include "model/time/Ticks.h"
#include "model/timing/FramePacing.h"
#include "model/timing/RepeatThrottle.h"
#include "platform/timing/WaitableTimer.h"

namespace pelmorant {
namespace {

constexpr std::int64_t kFramePeriod = 333'333;
constexpr std::int64_t kFailureLogInterval = 60 * 1000 * kTicksPerMillisecond;

}  // namespace

struct PreviewFeed::Shared {
  Post post;
  Log log;
  std::function<std::int64_t()> now;

  ManualResetEvent gate;
  // While true, the BGRA buffers are the UI thread's to read and the loop must not write them.
  std::atomic<bool> framePending{false};
  std::atomic<bool> liveOverWanted{false};
  std::atomic<std::uint64_t> reads{0};

  Mutex engineLock;
  std::shared_ptr<PelmorantEngine> engine GUARDED_BY(engineLock);

  // Kept from frame to frame, so the loop allocates no picture buffers and the last converted
  // picture stays available.
  std::vector<std::uint8_t> feedNv12 = std::vector<std::uint8_t>(kNv12FrameBytes);
  std::vector<std::uint8_t> feedBgra = std::vector<std::uint8_t>(PreviewImage::kBytes);
  std::vector<std::uint8_t> liveNv12 = std::vector<std::uint8_t>(kNv12FrameBytes);
  std::vector<std::uint8_t> liveBgra = std::vector<std::uint8_t>(PreviewImage::kBytes);

  RepeatThrottle failures{kFailureLogInterval};  // the preview thread's alone

  // Returns a copy, so the caller uses the engine without holding the lock, and the engine stays
  // alive even if Attach replaces it meanwhile.
  std::shared_ptr<PelmorantEngine> Engine() EXCLUDES(engineLock) {
    MutexLock hold(engineLock);
    return engine;
  }
};

PreviewFeed::PreviewFeed(Post post, Log log, std::function<std::int64_t()> now)
    : shared_(std::make_shared<Shared>()) {
  shared_->post = std::move(post);
  shared_->log = std::move(log);
  shared_->now = std::move(now);
  // Started last, because the loop reads the callbacks without a lock. It captures the shared
  // block, not `this`.
  thread_ = BoundedThread("Pelmorant preview", ThreadPriority::Normal,
                          [shared = shared_](std::stop_token stop) { Run(shared, stop); });
}

PreviewFeed::~PreviewFeed() { Stop(); }

void PreviewFeed::Attach(std::shared_ptr<PelmorantEngine> engine) {
  {
    MutexLock hold(shared_->engineLock);
    shared_->engine = std::move(engine);
  }
  UpdateLivePreviewWanted();
}

void PreviewFeed::SetRunning(bool running) {
  // If the thread never started, the gate stays reset and Running keeps reporting false.
  if (running && thread_.IsStarted()) {
    shared_->gate.Set();
  } else {
    shared_->gate.Reset();
  }
  UpdateLivePreviewWanted();
}

bool PreviewFeed::Running() const { return shared_->gate.IsSet(); }

void PreviewFeed::SetLiveOverWanted(bool wanted) {
  shared_->liveOverWanted.store(wanted, std::memory_order_relaxed);
  UpdateLivePreviewWanted();
}

void PreviewFeed::UpdateLivePreviewWanted() {
  // The answer depends on the engine, the gate and the live-over wish, so whatever changes one of
  // them must call this afterwards.
  if (const std::shared_ptr<PelmorantEngine> engine = shared_->Engine()) {
    engine->SetLivePreviewWanted(shared_->liveOverWanted.load(std::memory_order_relaxed) && Running());
  }
}

std::span<const std::uint8_t> PreviewFeed::FeedPicture() const { return shared_->feedBgra; }
std::span<const std::uint8_t> PreviewFeed::LivePicture() const { return shared_->liveBgra; }

// The release pairs with the acquire in Run, so the UI thread's reads of the buffers are finished
// before the loop writes them again.
void PreviewFeed::Presented() { shared_->framePending.store(false, std::memory_order_release); }

void PreviewFeed::Stop() {
  // The order matters: with the gate reset and the thread ended, the engine is told that live
  // frames are no longer wanted while it is still attached. After Attach(nullptr) there would be
  // no engine left to tell.
  shared_->gate.Reset();
  thread_.StopAndWait();
  UpdateLivePreviewWanted();
  Attach(nullptr);
}

std::uint64_t PreviewFeed::Reads() const { return shared_->reads.load(std::memory_order_relaxed); }

void PreviewFeed::Run(const std::shared_ptr<Shared>& shared, const std::stop_token& stop) {
  WaitableTimer timer;
  FrameClock clock(shared->now(), kFramePeriod);
  while (shared->gate.Wait(stop)) {
    if (!WaitForNextFrame(clock, shared->now, [&](std::int64_t ticks) { timer.Wait(ticks); }, stop)) return;
    // The gate may have been reset during the wait for the frame. If a picture is still pending,
    // this frame is skipped rather than queued.
    if (!shared->gate.IsSet() || shared->framePending.load(std::memory_order_acquire)) continue;
    try {
      ReadOneFrame(*shared);
    } catch (...) {
      // A failed read, conversion or post skips the frame; the same failure reaches the log once a minute.
      shared->framePending.store(false, std::memory_order_release);
      const std::string text = "Preview frame failed: " + ExceptionMessage(std::current_exception());
      if (shared->failures.ShouldReport(text, shared->now())) shared->log(text);
    }
  }
}

void PreviewFeed::ReadOneFrame(Shared& shared) {
  const std::shared_ptr<PelmorantEngine> engine = shared.Engine();
  if (!engine) return;
  const FrameReadStatus status = engine->ReadOutputFeed(shared.feedNv12);
  shared.reads.fetch_add(1, std::memory_order_relaxed);
  // Any other status leaves the previous picture in feedBgra, but is still posted so that the UI
  // thread learns of it.
  if (status == FrameReadStatus::Fresh) PreviewImage::FromNv12(shared.feedNv12, shared.feedBgra);
  bool live = false;
  // When there is no live frame to read, `live` stays false and the post says so, as liveBgra may
  // then hold an older picture.
  if (shared.liveOverWanted.load(std::memory_order_relaxed) && engine->ReadLivePreview(shared.liveNv12)) {
    PreviewImage::FromNv12(shared.liveNv12, shared.liveBgra);
    live = true;
  }
  // Set before the post, since Presented may run before post returns; setting it afterwards would
  // undo that clear and every later frame would be skipped. After a refused post no Presented will
  // follow, so the flag is taken back here.
  shared.framePending.store(true, std::memory_order_release);
  if (!shared.post(status, live)) shared.framePending.store(false, std::memory_order_release);
}

}  // namespace pelmorant
