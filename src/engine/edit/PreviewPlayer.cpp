/*
 * Plays a composition's pictures and sound on one thread, steered by requests from other threads.
 * The setters store requests in Core under its lock and wake PreviewLoop, which takes the whole
 * batch, handles it without the lock and then advances playback by one step. Renderer, sound and
 * frame buffers belong to the loop; state, position and mute cross threads as atomics, and the
 * finished picture crosses under the lock. Each kind of request has a single slot, so a newer one
 * replaces an older one not yet taken.
 */
#include "engine/edit/PreviewPlayer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stop_token>
#include <utility>

#include "engine/edit/CompositionRenderer.h"
#include "engine/edit/PreviewSound.h"
#include "model/core/Mutex.h"
#include "model/frames/Nv12Image.h"
#include "model/time/Ticks.h"
#include "platform/ffmpeg/DecodedStream.h"
#include "platform/ffmpeg/Nv12ToBgra.h"

namespace pelmorant {
namespace {

constexpr std::int64_t kPreviewFramesPerSecond = 30;
// The longest the thread sleeps while playing: sound is topped up at least this often.
constexpr auto kPreviewPlayingWake = std::chrono::milliseconds(5);
// Published pictures kept for reuse: one shown, one being drawn, one a reader may still hold.
constexpr std::size_t kPreviewPictureSlots = 3;

// Integer division rounds down, so a picture stays due for its whole thirtieth of a second: 66 ms
// is still frame 1, 67 ms is frame 2.
std::int64_t PreviewFrameIndex(TimeSpan time) { return time.count() * kPreviewFramesPerSecond / kTicksPerSecond; }

// How a failure to open or render a source reads to the player's listeners.
PreviewFailure FailureOf(std::exception_ptr failure, std::string& message) {
  try {
    std::rethrow_exception(failure);
  } catch (const MediaOpenError& error) {
    message = error.what();
    return PreviewFailure::SourceNotSupported;
  } catch (const PlatformError& error) {
    message = error.what();
    return PreviewFailure::DecodingError;
  } catch (const std::exception& error) {
    message = error.what();
  } catch (...) {
    message = "";
  }
  return PreviewFailure::Unknown;
}

}  // namespace

PixelSize PictureWithin(PixelSize picture, PixelSize bound) {
  if (bound.Width <= 0 || bound.Height <= 0 || (picture.Width <= bound.Width && picture.Height <= bound.Height)) {
    return picture;
  }
  // The smaller ratio makes both sides fit: 1920 x 1080 within 800 x 800 scales by 0.4167 to 800 x
  // 450. A very flat picture would round to no height, as 4000 x 10 within 100 x 100 does, hence
  // the minimum of 1.
  const double scale = std::min(double(bound.Width) / picture.Width, double(bound.Height) / picture.Height);
  return {std::max<std::int32_t>(1, std::int32_t(std::lround(picture.Width * scale))),
          std::max<std::int32_t>(1, std::int32_t(std::lround(picture.Height * scale)))};
}

const char* PreviewFailureName(PreviewFailure failure) {
  switch (failure) {
    case PreviewFailure::DecodingError:
      return "DecodingError";
    case PreviewFailure::SourceNotSupported:
      return "SourceNotSupported";
    case PreviewFailure::Unknown:
      break;
  }
  return "Unknown";
}

// What the caller's threads and the player's thread share.
struct PreviewPlayer::Core {
  explicit Core(LogFunction log) : Log(std::move(log)) {}

  LogFunction Log;
  Event<> Opened;
  Event<PreviewFailure, std::string> Failed;
  Event<> Changed;
  Event<> Ended;
  Event<> Sought;
  Event<> Ready;

  std::atomic<bool> Closed{false};
  std::atomic<bool> Muted{false};
  std::atomic<PreviewPlayerState> State{PreviewPlayerState::None};
  // Ticks of the composition's time, kept as a plain count so that Position can be read without
  // the lock.
  std::atomic<std::int64_t> Position{0};

  Mutex Lock;
  std::condition_variable_any Wake;
  // Requests waiting for the thread.
  bool SourceAsked GUARDED_BY(Lock) = false;
  // Empty together with SourceAsked means that the player is to be emptied; without that flag, "no
  // request" and "no source" would look the same.
  std::optional<PreviewSource> AskedSource GUARDED_BY(Lock);
  std::optional<bool> AskedPlaying GUARDED_BY(Lock);
  std::optional<TimeSpan> AskedPosition GUARDED_BY(Lock);
  std::optional<PixelSize> AskedBound GUARDED_BY(Lock);
  // Const for its readers, because several of them may hold the same picture. Their references
  // also keep FreeSlot from reusing its buffer.
  std::shared_ptr<const PreviewPicture> Latest GUARDED_BY(Lock);

  void Notify() { Wake.notify_all(); }
};

namespace {

// The player's thread: owns the renderer, the sound and the picture buffers.
class PreviewLoop {
 public:
  explicit PreviewLoop(std::shared_ptr<PreviewPlayer::Core> core) : core_(std::move(core)), sound_(core_->Log) {}

  void Run(std::stop_token stop) {
    while (!stop.stop_requested()) {
      Requests requests;
      {
        MutexLock lock(core_->Lock);
        const auto wake = [this]() REQUIRES(core_->Lock) { return HasRequests(); };
        // While playing, the wait ends after 5 ms even without a request, so that Advance can top
        // up the sound. Otherwise the thread sleeps until a request or a stop arrives.
        if (playing_) {
          core_->Wake.wait_for(core_->Lock, stop, kPreviewPlayingWake, wake);
        } else {
          core_->Wake.wait(core_->Lock, stop, wake);
        }
        if (stop.stop_requested()) break;
        requests = TakeRequests();
      }
      // Runs without the lock: the events raised from here may call the player's setters, which
      // take it.
      Handle(requests);
      if (playing_) Advance();
    }
    sound_.Stop();
  }

 private:
  struct Requests {
    bool SourceAsked = false;
    std::optional<PreviewSource> Source;
    std::optional<bool> Playing;
    std::optional<TimeSpan> Position;
    std::optional<PixelSize> Bound;
  };

  bool HasRequests() const REQUIRES(core_->Lock) {
    return core_->SourceAsked || core_->AskedPlaying || core_->AskedPosition || core_->AskedBound;
  }

  Requests TakeRequests() REQUIRES(core_->Lock) {
    Requests requests{core_->SourceAsked, std::move(core_->AskedSource), core_->AskedPlaying, core_->AskedPosition,
                      core_->AskedBound};
    core_->SourceAsked = false;
    // Moving from an optional leaves it engaged, so it needs an explicit reset like the others;
    // otherwise the emptied source would linger in the slot.
    core_->AskedSource.reset();
    core_->AskedPlaying.reset();
    core_->AskedPosition.reset();
    core_->AskedBound.reset();
    return requests;
  }

  void Handle(Requests& requests) {
    if (requests.Bound && *requests.Bound != bound_) {
      bound_ = *requests.Bound;
      // Draws again only when nothing else in the batch will: opening and seeking show a picture
      // themselves, and playback picks up the new bound with its next frame.
      if (renderer_ && !playing_ && !requests.SourceAsked && !requests.Position) Render(Position());
    }
    // The order matters when requests arrive together: SetSource, SetPosition and Play in one
    // batch open the source, move within it and then start from that position.
    if (requests.SourceAsked) Open(std::move(requests.Source));
    if (requests.Position) Seek(*requests.Position);
    if (requests.Playing) *requests.Playing ? StartPlaying() : StopPlaying();
  }

  // Stores the state and raises StateChanged when it changed, or always when `always`.
  void SetState(PreviewPlayerState state, bool always = false) {
    // The exchange returns the earlier state, so an unchanged one raises nothing. Open passes
    // `always` because SetSource has already stored the same state, which would otherwise swallow
    // the event.
    if (core_->State.exchange(state) != state || always) core_->Changed.Raise();
  }

  void SetPosition(TimeSpan position) { core_->Position.store(position.count()); }
  TimeSpan Position() const { return TimeSpan(core_->Position.load()); }

  void Open(std::optional<PreviewSource> source) {
    StopPlaying();
    renderer_.reset();
    duration_ = TimeSpan::zero();
    SetPosition(TimeSpan::zero());
    if (!source) {
      SetState(PreviewPlayerState::None, true);
      return;
    }
    SetState(PreviewPlayerState::Opening, true);
    try {
      // Read before the composition is moved into the renderer on the next line.
      duration_ = source->Composition.Duration();
      renderer_ = std::make_unique<CompositionRenderer>(std::move(source->Composition), source->FrameSize);
      frame_ = Nv12Image(source->FrameSize.Width, source->FrameSize.Height);
      // Show is called rather than Render, so that a failure on the first picture reaches the
      // catch below and counts as a failed open, not as a paused player.
      Show(TimeSpan::zero());
    } catch (...) {
      // Without a renderer, later play requests and picture redraws are ignored until another
      // source is opened.
      renderer_.reset();
      std::string message;
      const PreviewFailure failure = FailureOf(std::current_exception(), message);
      SetState(PreviewPlayerState::None);
      core_->Failed.Raise(failure, message);
      return;
    }
    SetState(PreviewPlayerState::Paused);
    core_->Opened.Raise();
  }

  // The position is clamped here because only the loop knows the duration. Without a source
  // nothing moves, yet SeekCompleted is still raised; when rendering fails, MediaFailed is raised
  // in its place.
  void Seek(TimeSpan position) {
    if (renderer_) {
      const TimeSpan at = std::clamp(position, TimeSpan::zero(), duration_);
      SetPosition(at);
      // Restarting the sound drops what was queued for the old position and starts the playing
      // clock anew at `at`.
      if (playing_) sound_.Start(at);
      if (!Render(at)) return;
    }
    core_->Sought.Raise();
  }

  void StartPlaying() {
    if (!renderer_ || playing_) return;
    playing_ = true;
    sound_.Start(Position());
    // No frame index is negative here, so the first Advance draws a picture even when the position
    // has not moved. Playing from the very end finishes again at once, since the position already
    // equals the duration.
    shownFrame_ = -1;
    SetState(PreviewPlayerState::Playing);
  }

  // Does nothing when not playing, so Open, Advance and Render can call it freely without an extra
  // state event.
  void StopPlaying() {
    if (!playing_) return;
    playing_ = false;
    sound_.Stop();
    if (renderer_) SetState(PreviewPlayerState::Paused);
  }

  // One step of playing: sound topped up, the picture due shown, the end noticed.
  void Advance() {
    // Read once per step, so that the clock and the sound queued in this step agree on whether the
    // preview is muted.
    const bool muted = core_->Muted.load();
    const TimeSpan position = sound_.Position(muted);
    if (position >= duration_) {
      // Pins the position to the exact length, as the clock may have run past it. Playing is
      // stopped before MediaEnded is raised, so its handlers find the player paused.
      SetPosition(duration_);
      StopPlaying();
      core_->Ended.Raise();
      return;
    }
    SetPosition(position);
    sound_.Fill(*renderer_, muted);
    // Several wakes fall within one frame and draw only once. When drawing is slow the index jumps
    // ahead, so pictures are skipped rather than playback slowed.
    if (const std::int64_t frame = PreviewFrameIndex(position); frame != shownFrame_) {
      if (Render(position)) shownFrame_ = frame;
    }
  }

  // Shows the picture at `time`; a failure stops playing and is raised as MediaFailed.
  bool Render(TimeSpan time) {
    try {
      Show(time);
      return true;
    } catch (...) {
      std::string message;
      const PreviewFailure failure = FailureOf(std::current_exception(), message);
      // Stops before raising the event, so handlers see the player paused. The renderer is kept,
      // and a later seek can try another picture.
      StopPlaying();
      core_->Failed.Raise(failure, message);
      return false;
    }
  }

  // May throw; Latest is replaced only after the conversion, so a failed render or conversion
  // leaves the previous picture published.
  void Show(TimeSpan time) {
    renderer_->RenderPicture(time, frame_);
    std::shared_ptr<PreviewPicture> picture = FreeSlot();
    picture->Size = PictureWithin({frame_.Width(), frame_.Height()}, bound_);
    picture->Time = time;
    // Four bytes per pixel, so 640 x 360 takes 921,600 bytes. A reused buffer that is already
    // large enough is not allocated again.
    picture->Bgra.resize(std::size_t(picture->Size.Width) * std::size_t(picture->Size.Height) * 4);
    const auto luma = frame_.Luma();
    converter_.Convert(luma.data(), frame_.Chroma().data(), frame_.Width(), frame_.Height(), picture->Bgra.data(),
                       picture->Size.Width, picture->Size.Height);
    {
      MutexLock lock(core_->Lock);
      core_->Latest = std::move(picture);
    }
    // Raised after the lock is released, since handlers may call LatestPicture, which takes it.
    core_->Ready.Raise();
  }

  // A picture buffer that nobody else holds: reused, so playing allocates nothing per frame.
  std::shared_ptr<PreviewPicture> FreeSlot() {
    for (auto& slot : slots_) {
      // A count of 1 means that only slots_ holds the buffer. Readers get their references by
      // copying Latest, which itself counts as a holder, so no reader can pick up a free slot
      // while it is being redrawn.
      if (slot.use_count() == 1) return slot;
    }
    if (slots_.size() < kPreviewPictureSlots) return slots_.emplace_back(std::make_shared<PreviewPicture>());
    // With all three slots held, a picture outside the pool is handed out; it is freed when its
    // last holder lets go.
    return std::make_shared<PreviewPicture>();
  }

  std::shared_ptr<PreviewPlayer::Core> core_;
  PreviewSound sound_;
  std::unique_ptr<CompositionRenderer> renderer_;
  // A small initial size; Open replaces it with the source's frame size before anything is
  // rendered.
  Nv12Image frame_{2, 2};
  Nv12ToBgra converter_;
  std::vector<std::shared_ptr<PreviewPicture>> slots_;
  TimeSpan duration_{};
  PixelSize bound_;
  bool playing_ = false;
  std::int64_t shownFrame_ = -1;
};

}  // namespace

// core_ is declared before thread_, so it exists when the thread's function copies it. That copy
// keeps the shared data alive for the loop, which is created and destroyed on the thread itself.
PreviewPlayer::PreviewPlayer(LogFunction log)
    : core_(std::make_shared<Core>(std::move(log))),
      thread_("Pelmorant edit preview", ThreadPriority::AboveNormal,
              [core = core_](std::stop_token stop) { PreviewLoop(core).Run(stop); }) {}

PreviewPlayer::~PreviewPlayer() { Close(); }

void PreviewPlayer::SetSource(std::optional<PreviewSource> source) {
  if (core_->Closed.load()) return;
  {
    MutexLock lock(core_->Lock);
    core_->SourceAsked = true;
    core_->AskedSource = std::move(source);
    // Moves and play requests still waiting were meant for the earlier source. A waiting picture
    // bound is kept, as it does not depend on the source.
    core_->AskedPosition.reset();
    core_->AskedPlaying.reset();
    // Told at once, so that a caller sees the player empty or opening before the thread runs.
    core_->State.store(core_->AskedSource ? PreviewPlayerState::Opening : PreviewPlayerState::None);
  }
  core_->Notify();
}

// True as soon as SetSource is given a source, even before it has opened, and false again if
// opening fails.
bool PreviewPlayer::HasSource() const { return State() != PreviewPlayerState::None; }

void PreviewPlayer::Play() {
  if (core_->Closed.load()) return;
  {
    MutexLock lock(core_->Lock);
    core_->AskedPlaying = true;
  }
  core_->Notify();
}

void PreviewPlayer::Pause() {
  if (core_->Closed.load()) return;
  {
    MutexLock lock(core_->Lock);
    core_->AskedPlaying = false;
  }
  core_->Notify();
}

TimeSpan PreviewPlayer::Position() const { return TimeSpan(core_->Position.load()); }

// Only stores the request; Position returns the old value until the thread has carried out the
// seek.
void PreviewPlayer::SetPosition(TimeSpan position) {
  if (core_->Closed.load()) return;
  {
    MutexLock lock(core_->Lock);
    core_->AskedPosition = position;
  }
  core_->Notify();
}

void PreviewPlayer::SetPictureBound(PixelSize bound) {
  if (core_->Closed.load()) return;
  {
    MutexLock lock(core_->Lock);
    core_->AskedBound = bound;
  }
  core_->Notify();
}

bool PreviewPlayer::IsMuted() const { return core_->Muted.load(); }

// Needs no wake: the loop reads the flag at its next playing step.
void PreviewPlayer::SetMuted(bool muted) { core_->Muted.store(muted); }

PreviewPlayerState PreviewPlayer::State() const { return core_->State.load(); }

std::shared_ptr<const PreviewPicture> PreviewPlayer::LatestPicture() const {
  MutexLock lock(core_->Lock);
  // Copied under the lock, so the reader's reference is counted before the loop can replace the
  // picture.
  return core_->Latest;
}

void PreviewPlayer::Close() {
  // The exchange lets only the first call through, and the setters ignore requests from this
  // moment on.
  if (core_->Closed.exchange(true)) return;
  thread_.StopAndWait(std::chrono::hours(1));
  // Stored directly, so closing raises no StateChanged for it.
  core_->State.store(PreviewPlayerState::None);
}

bool PreviewPlayer::IsClosed() const { return core_->Closed.load(); }

Event<>& PreviewPlayer::MediaOpened() { return core_->Opened; }
Event<PreviewFailure, std::string>& PreviewPlayer::MediaFailed() { return core_->Failed; }
Event<>& PreviewPlayer::StateChanged() { return core_->Changed; }
Event<>& PreviewPlayer::MediaEnded() { return core_->Ended; }
Event<>& PreviewPlayer::SeekCompleted() { return core_->Sought; }
Event<>& PreviewPlayer::PictureReady() { return core_->Ready; }

}  // namespace pelmorant
