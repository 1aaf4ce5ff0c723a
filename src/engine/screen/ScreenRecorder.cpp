/*
 * Records a window, a display or a part of one, with optional sound, into a file. Start checks the
 * request, opens the sound and a writer, and hands them to a State, whose Begin starts the capture
 * and three threads. Captured frames are drawn into one latest picture; the recorder thread copies
 * it at a steady pace into a bounded queue, sound blocks join the same queue, and the writer
 * thread empties it into the file. A manual stop, a failure, a closed source and low disk space
 * all lead to StopOnce, which tears everything down and stores the result.
 */
#include "engine/screen/ScreenRecorder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "engine/audio/AudioCapture.h"
#include "engine/audio/WasapiEndpoint.h"
#include "engine/clips/ClipRecorder.h"
#include "engine/screen/ScreenRecorderGpu.h"
#include "engine/screen/ScreenRecorderStats.h"
#include "engine/screen/ScreenWriteQueue.h"
#include "model/audio/AudioClock.h"
#include "model/audio/AudioTimeline.h"
#include "model/core/ExceptionText.h"
#include "model/core/ThreadPool.h"
#include "model/screen/FramePacer.h"
#include "model/screen/RecordingDiskSpace.h"
#include "model/screen/ScreenRecordingSize.h"
#include "platform/core/PlatformError.h"
#include "platform/core/Threads.h"
#include "platform/ffmpeg/MediaFoundation.h"
#include "platform/files/FreeSpace.h"
#include "platform/screen/CaptureFrameSource.h"
#include "platform/timing/WaitableTimer.h"

namespace pelmorant {
namespace {

// Limits handed to the write queue with each entry. An entry that finds the queue full is refused
// rather than waited for, so a slow encoder cannot stall the pacing or the sound.
constexpr int kMaxQueuedVideo = 8;
constexpr int kMaxQueuedAudio = 100;
// One byte less than 500 MiB (500 x 1,048,576 = 524,288,000): a recording with exactly 500 MiB
// free carries on, one with a byte less is stopped.
constexpr std::int64_t kLowDiskBytes = 524'287'999;
// Offsets in ticks that AudioCapture::Start takes for the two sources, the microphone's first.
// They have opposite signs, so swapping them would shift both sounds.
constexpr std::int64_t kMicrophoneOffset = 1'000'000;
constexpr std::int64_t kSystemSoundOffset = -1'060'000;
// Stands for "no limit": the sound cut-off while recording, and the free space when it cannot be
// read.
constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
constexpr const char* kStartFailurePrefix = "Could not start the screen recording: ";

// The thread automatic stops run on, never the thread that found the reason.
ThreadPool& ScreenStopPool() {
  static ThreadPool pool(1, "Pelmorant screen recording stop");
  return pool;
}

std::string Seconds(std::int64_t ticks) { return fmt::format("{:.1f}", double(ticks) / double(kTicksPerSecond)); }

// Runs `action`, whatever it throws, on every way out of a scope unless dismissed.
class ScreenStartRollback {
 public:
  explicit ScreenStartRollback(std::function<void()> action) : action_(std::move(action)) {}
  ~ScreenStartRollback() {
    if (action_) action_();
  }
  ScreenStartRollback(const ScreenStartRollback&) = delete;
  ScreenStartRollback& operator=(const ScreenStartRollback&) = delete;
  // An empty function makes the destructor do nothing, so the caller takes over the release from
  // here.
  void Dismiss() { action_ = nullptr; }

 private:
  std::function<void()> action_;
};

}  // namespace

// The recording itself, shared by its threads, its capture callbacks and the ScreenRecorder in
// front of it. The audio subscriptions and the frame callbacks hold the state while the state
// holds the capture objects; Shutdown breaks these cycles, so a state that has begun is not freed
// before its teardown. Members are initialised in the order they are declared: writer_ must stay
// before encoder_, and period_ before pacer_, because the later ones read the earlier ones.
class ScreenRecorder::State : public std::enable_shared_from_this<ScreenRecorder::State> {
 public:
  State(ScreenCaptureTarget target, const ScreenRecordingOptions& options, Log log, ScreenRecorderSeams seams,
        PixelSize output, CaptureSize content, std::unique_ptr<IScreenWriter> writer,
        std::function<std::int64_t()> freeSpace, std::string volume)
      : target_(std::move(target)),
        path_(options.Path),
        log_(std::move(log)),
        seams_(std::move(seams)),
        gpu_(output),
        writer_(std::move(writer)),
        hasSound_(options.HasAudio()),
        encoder_(writer_->Encoder()),
        freeSpace_(std::move(freeSpace)),
        volume_(std::move(volume)),
        period_(kTicksPerSecond / options.FramesPerSecond),
        pacer_(period_),
        part_(options.Part),
        content_(content) {}

  void WriteLog(const std::string& text) const {
    if (log_) log_(text);
  }

  std::int64_t NowTicks() const { return seams_.Clock.NowTicks(); }

  void AttachAudio(std::shared_ptr<AudioCapture> audio) { audio_ = std::move(audio); }
  // Opens the way for sound blocks; OnAudioBlock drops everything before this call.
  void DeliverAudio() {
    std::lock_guard lock(audioMutex_);
    audioDelivered_ = true;
  }

  void Begin();
  void OnFrameArrived(const CaptureFrame& frame);
  void Run();
  void WriteLoop();
  void OnAudioBlock(std::span<const std::int16_t> block, std::int64_t stamp);
  void CheckDiskSpace();
  void DiskLoop();
  void Fail(const std::string& message);
  void AutoStop(const std::string& reason);
  void PostAutoStop(const std::string& reason);
  struct StopOutcome {
    Result<ScreenRecordingSummary> Value;
    // True for the one call that ran the teardown, false for those that got its stored result.
    // AutoStop uses it to raise Stopped at most once.
    bool First = false;
  };
  StopOutcome StopOnce();
  Result<ScreenRecordingSummary> Shutdown(const std::optional<std::string>& reason);
  void Try(const std::string& step, const std::function<void()>& action);
  bool HasStopped() const;
  TimeSpan Elapsed() const;
  const std::string& Encoder() const { return encoder_; }
  std::optional<std::string> FirstFailure() const {
    std::lock_guard lock(failureMutex_);
    return firstFailure_;
  }

  Event<std::string> Stopped;
  Event<std::string> AudioSourceLost;
  Event<float> MicrophoneLevel;

 private:
  bool Write(const ScreenWriteEntry& entry);

  ScreenCaptureTarget target_;
  const std::string path_;
  const Log log_;
  ScreenRecorderSeams seams_;
  ScreenRecorderGpu gpu_;
  std::unique_ptr<IScreenWriter> writer_;
  const bool hasSound_;
  const std::string encoder_;
  ScreenWriteQueue queue_;
  std::function<std::int64_t()> freeSpace_;
  const std::string volume_;
  // Length of a frame in ticks, rounded down by the integer division.
  const std::int64_t period_;

  // The gate lock: pacer, drawing, capture-ended flag, stored result.
  mutable std::mutex gate_;
  FramePacer pacer_;
  bool captureEnded_ = false;
  bool stopped_ = false;
  std::optional<Result<ScreenRecordingSummary>> result_;

  // Held for the whole teardown, so a second stop waits for the first one's result. It is taken
  // before gate_, never while gate_ is held.
  std::mutex stopMutex_;
  std::mutex writerMutex_;

  const std::optional<PixelRect> part_;
  CaptureSize content_;  // the capture thread's own

  std::shared_ptr<AudioCapture> audio_;
  // In the order Begin subscribes: source lost, failed, microphone level. Shutdown unsubscribes by
  // these positions.
  std::vector<SubscriptionToken> audioTokens_;
  std::mutex audioMutex_;
  std::optional<AudioTimeline> timeline_;
  bool audioDelivered_ = false;

  std::shared_ptr<void> frames_;
  std::thread recorderThread_;
  std::thread writerThread_;
  std::thread diskThread_;
  std::mutex diskMutex_;
  std::condition_variable diskWake_;
  bool diskStop_ = false;

  std::atomic<std::int64_t> framesWritten_{0};
  std::atomic<std::int64_t> audioWritten_{0};
  std::atomic<std::int64_t> ticksDropped_{0};
  std::atomic<std::int64_t> audioDropped_{0};
  ScreenRecorderStats stats_;

  // End of the last video entry the queue accepted, in ticks from the start of the recording.
  // Ticks that were dropped at the end do not count, so the sound is not cut later than the
  // picture.
  std::int64_t videoEnd_ = 0;  // the recorder thread's until the teardown joined it
  bool videoQueued_ = false;
  // The teardown lowers this from "no limit" to the end of the video; the writer thread reads it
  // for each sound block.
  std::atomic<std::int64_t> audioCutoff_{kLargest};

  std::atomic<bool> stopping_{false};
  // Tells the writer thread to finish the file once the queue is empty. It stays false when the
  // start failed, as that file is deleted.
  std::atomic<bool> finalize_{false};
  std::atomic<int> lowDisk_{0};
  mutable std::mutex failureMutex_;
  std::optional<std::string> firstFailure_;
  std::optional<std::string> writerFailure_;  // the writer thread's until the teardown joined it
  std::optional<std::string> finalizeError_;
};

// Order matters here: the subscriptions, the pacer and the timeline are in place before the
// capture starts, because frames may arrive as soon as StartFrames is called. If a step throws,
// the caller runs Shutdown, which copes with threads that were not started.
void ScreenRecorder::State::Begin() {
  auto self = shared_from_this();
  if (audio_) {
    audioTokens_.push_back(audio_->SourceLost.Subscribe([self](AudioSource source, std::string reason) {
      const std::string text = std::string(source == AudioSource::SystemSound ? "The system sound" : "The microphone") +
                               " stopped (" + reason + "); the recording carries on with silence for it.";
      // An exception from a listener is logged here, so that it does not travel back into the
      // audio capture that raised the event.
      try {
        self->AudioSourceLost.Raise(text);
      } catch (const std::exception& error) {
        self->WriteLog(std::string("An AudioSourceLost handler failed: ") + error.what());
      }
    }));
    audioTokens_.push_back(
        audio_->Failed.Subscribe([self](std::string error) { self->Fail("Recording the sound failed: " + error); }));
    audioTokens_.push_back(
        audio_->MicrophoneLevel.Subscribe([self](float level) { self->MicrophoneLevel.Raise(level); }));
  }
  // The pacer and the sound timeline take their zero points from the same clock, one right after
  // the other, which keeps picture and sound aligned.
  const std::int64_t origin = NowTicks();
  {
    std::lock_guard lock(gate_);
    pacer_ = FramePacer(period_, origin);
  }
  {
    std::lock_guard lock(audioMutex_);
    timeline_.emplace(seams_.Clock.Counter(), seams_.Clock.Frequency);
  }
  CaptureFrameOptions options;
  options.Cursor = true;
  options.Frame = [self](const CaptureFrame& frame) { self->OnFrameArrived(frame); };
  // The stop is posted to the stop pool, because it destroys the very capture session that calls
  // this.
  options.Closed = [self] { self->PostAutoStop("The recorded window or display closed."); };
  frames_ = target_.StartFrames(std::move(options));
  writerThread_ = std::thread([self] {
    NameCurrentThread("Pelmorant screen recording writer");
    self->WriteLoop();
  });
  recorderThread_ = std::thread([self] {
    NameCurrentThread("Pelmorant screen recorder", ThreadPriority::AboveNormal);
    self->Run();
  });
  diskThread_ = std::thread([self] {
    NameCurrentThread("Pelmorant screen recording disk check");
    self->DiskLoop();
  });
}

// Runs on the capture's thread for each new picture. It draws the frame into the output size and
// tells the pacer that something new is there; it does not queue anything itself, since Run
// decides when a frame goes to the file.
void ScreenRecorder::State::OnFrameArrived(const CaptureFrame& frame) {
  try {
    stats_.AddSkew(NowTicks() - frame.Time);
    // A chosen part is given in display coordinates, so it would show something else after a
    // resolution change. Without a part, a new size is accepted and letterboxed into the unchanged
    // output. Several frames may post this stop before it runs; StopOnce lets the first one work.
    if (part_ && !(frame.Size == content_)) {
      PostAutoStop("The display changed resolution, so the part being recorded moved.");
      return;
    }
    content_ = frame.Size;
    const std::int64_t start = seams_.Clock.Counter();
    const auto source = ScreenRecordingSize::Crop(part_, PixelSize{frame.Size.Width, frame.Size.Height});
    const auto destination =
        source ? ScreenRecordingSize::Letterbox(PixelSize{source->Width, source->Height}, gpu_.Output()) : std::nullopt;
    if (!source || !destination) return;
    // The conversion runs outside the gate lock, so the pacing thread never waits for it.
    gpu_.Draw(frame, *source, *destination);
    {
      std::lock_guard lock(gate_);
      // Publishing and telling the pacer happen under one lock, so Run sees both or neither. A
      // frame that arrives after the capture has ended is ignored, because the teardown is then
      // reading the pacer's totals.
      if (!captureEnded_) {
        gpu_.Publish();
        pacer_.FrameArrived();
      }
    }
    stats_.Add(&ScreenRecorderStats::Capture, seams_.Clock.Counter() - start);
  } catch (const std::exception& error) {
    Fail(std::string("Capturing failed: ") + error.what());
  }
}

// The pacing loop: it waits for the pacer's next deadline, takes the latest picture and queues it,
// repeated if nothing new came. Periods that got no entry of their own are counted in `owed` and
// covered by the next entry, which keeps the video free of holes up to the cap.
void ScreenRecorder::State::Run() {
  try {
    WaitableTimer timer;
    const auto wait = seams_.Wait ? seams_.Wait : [&timer](std::int64_t ticks) { timer.Wait(ticks); };
    // The most periods one entry may make up for, worth 20,000,000 ticks. With a period of 333,333
    // ticks that is 60, so after a long stall an entry holds at most 61 frames.
    const std::int64_t cap = 20'000'000 / period_;
    std::int64_t owed = 0;
    while (!stopping_ && !FirstFailure()) {
      std::int64_t deadline;
      {
        std::lock_guard lock(gate_);
        deadline = pacer_.NextDeadline().value_or(0);
      }
      const std::int64_t waitFor = deadline - NowTicks();
      if (waitFor > 0) {
        wait(waitFor);
        // Going round again checks for a stop and reads the deadline afresh, so a wait that ends
        // early does not cause an early tick.
        continue;
      }
      const std::int64_t start = seams_.Clock.Counter();
      std::optional<PacedFrame> paced;
      std::shared_ptr<const Nv12Image> copy;
      std::int64_t add = 0;
      {
        std::lock_guard lock(gate_);
        const std::int64_t skippedBefore = pacer_.Skipped();
        paced = pacer_.Tick(NowTicks());
        if (paced) {
          // The first frame also covers the time before it: if it comes 5 periods after the start,
          // gaps is 5. Later on, gaps is the number of periods this very tick skipped, hence the
          // reading taken before Tick under the same lock.
          const std::int64_t gaps = pacer_.Ticks() == 1 ? paced->Time / period_ : pacer_.Skipped() - skippedBefore;
          copy = gpu_.CopyLatest();
          add = std::min(gaps, cap);
        }
      }
      if (paced) {
        // The entry starts as many periods early as are owed. For a first frame at period 5, owed
        // is 5, the time becomes 0 and the count 6, so the file starts with a picture at once.
        owed = std::min(owed + add, cap);
        ScreenWriteEntry entry{.Texture = std::move(copy),
                               .Pcm = {},
                               .Time = paced->Time - owed * period_,
                               .Duration = period_,
                               .Count = owed + 1,
                               .FirstIsNew = paced->IsNew};
        if (queue_.TryAdd(std::move(entry), kMaxQueuedVideo, kMaxQueuedAudio)) {
          videoEnd_ = paced->Time + period_;
          videoQueued_ = true;
          owed = 0;
        } else {
          // The refused period is owed to the next tick. If the tick at period 10 is refused, the
          // one at period 11 is queued with the time of period 10 and a count of 2.
          ticksDropped_.fetch_add(1);
          owed += 1;
        }
      }
      stats_.Add(&ScreenRecorderStats::Tick, seams_.Clock.Counter() - start);
    }
  } catch (const std::exception& error) {
    Fail(fmt::format("Encoding failed after {} frames: {}", framesWritten_.load(), error.what()));
  }
}

// Runs on the writer thread. A video entry becomes Count frames of the same picture, one period
// apart; a sound entry is written whole, shortened or left out at the cut-off. False means that
// the block had nothing before the cut-off.
bool ScreenRecorder::State::Write(const ScreenWriteEntry& entry) {
  if (entry.IsVideo()) {
    for (std::int64_t i = 0; i < entry.Count; ++i) {
      writer_->WriteVideo(*entry.Texture, entry.Time + i * entry.Duration, entry.Duration);
      framesWritten_.fetch_add(1);
    }
    return true;
  }
  const std::int64_t cutoff = audioCutoff_.load();
  std::span<const std::int16_t> sound = entry.Pcm;
  // A block that crosses the cut-off keeps its frames before it: no sound goes past the video,
  // and none recorded before the stop is lost with the rest of its block.
  if (entry.Time + entry.Duration > cutoff) {
    // The samples are interleaved in pairs, so a frame is two of them: a block of 480 frames with
    // 120 before the cut-off keeps its first 240 samples.
    const auto frames = std::size_t(
        std::min<std::int64_t>(AudioClock::FramesWithin(cutoff - entry.Time), std::int64_t(sound.size() / 2)));
    if (frames == 0) return false;
    sound = sound.first(2 * frames);
  }
  writer_->WriteAudio(sound, entry.Time);
  audioWritten_.fetch_add(1);
  return true;
}

// Takes entries until the queue is completed and empty. After a failed write it goes on taking
// entries without writing them, which returns their pictures and lets the teardown's join end.
void ScreenRecorder::State::WriteLoop() {
  ScreenWriteEntry entry;
  bool failed = false;
  while (queue_.TryTake(entry)) {
    if (!failed) {
      std::lock_guard lock(writerMutex_);
      try {
        Write(entry);
      } catch (const std::exception& error) {
        failed = true;
        // Kept in addition to Fail, which ignores messages once a stop is under way. An error
        // while the last entries are written would otherwise be missing from the result.
        writerFailure_ =
            fmt::format("Writing the file failed after {} frames: {}", framesWritten_.load(), error.what());
        Fail(*writerFailure_);
      }
    }
    entry = ScreenWriteEntry{};  // gives the picture back to the pool
  }
  // Also done after a failed write, so that what was written before it can be kept. With nothing
  // written there is nothing to finish, and Shutdown deletes the file.
  if (finalize_ && (framesWritten_ > 0 || audioWritten_ > 0)) {
    try {
      std::lock_guard lock(writerMutex_);
      writer_->Finish();
    } catch (const std::exception& error) {
      finalizeError_ = ClipRecorder::DescribeFailure(error);
    }
  }
}

// Runs on the audio capture's thread. The timeline turns the block's stamp into a time in the
// recording and gives none for a block from before the start or out of order; such blocks are
// dropped.
void ScreenRecorder::State::OnAudioBlock(std::span<const std::int16_t> block, std::int64_t stamp) {
  std::optional<std::int64_t> time;
  {
    std::lock_guard lock(audioMutex_);
    if (!timeline_ || !audioDelivered_) return;
    time = timeline_->Place(stamp);
  }
  if (!time) return;
  ScreenWriteEntry entry{.Texture = nullptr,
                         .Pcm = std::vector<std::int16_t>(block.begin(), block.end()),
                         .Time = *time,
                         .Duration = AudioClock::FramesToTicks(std::int64_t(block.size() / 2), kTicksPerSecond),
                         .Count = 1,
                         .FirstIsNew = false};
  // A block that finds the queue full is lost and counted; unlike a video tick, it is not made up
  // for later.
  if (!queue_.TryAdd(std::move(entry), kMaxQueuedVideo, kMaxQueuedAudio)) audioDropped_.fetch_add(1);
}

void ScreenRecorder::State::CheckDiskSpace() {
  try {
    const std::int64_t free = freeSpace_();
    if (free > kLowDiskBytes) return;
    // The flag lets the first low reading alone post a stop, even if further checks run before
    // that stop begins.
    if (lowDisk_.exchange(1) != 0) return;
    PostAutoStop(RecordingDiskSpace::RunningLow(free, volume_));
  } catch (const std::exception& error) {
    // A reading that throws does not end the recording; the next check tries again.
    WriteLog(std::string("Checking the free disk space failed: ") + error.what());
  }
}

void ScreenRecorder::State::DiskLoop() {
  std::unique_lock lock(diskMutex_);
  // Checks once a second. The wait answers true as soon as diskStop_ is set, so the teardown does
  // not have to sit out the rest of the second.
  while (!diskWake_.wait_for(lock, std::chrono::seconds(1), [this] { return diskStop_; })) {
    // Unlocked while the volume is read, so that Shutdown can set the flag during a slow reading.
    lock.unlock();
    CheckDiskSpace();
    lock.lock();
  }
}

// Keeps the first failure and posts a stop for it; later ones are mostly its consequences and are
// dropped. It may be called from the capture, audio, recorder or writer thread, and it does not
// wait for the stop.
void ScreenRecorder::State::Fail(const std::string& message) {
  if (stopping_) return;
  {
    std::lock_guard lock(failureMutex_);
    if (firstFailure_) return;
    firstFailure_ = message;
  }
  PostAutoStop(message);
}

void ScreenRecorder::State::PostAutoStop(const std::string& reason) {
  // The task holds the state, which keeps it alive until the stop has run, even if the
  // ScreenRecorder is destroyed in between.
  ScreenStopPool().Post([self = shared_from_this(), reason] { self->AutoStop(reason); });
}

void ScreenRecorder::State::AutoStop(const std::string& reason) {
  try {
    const StopOutcome outcome = StopOnce();
    // Another stop came first and its caller has the result, so there is nothing to announce.
    if (!outcome.First) return;
    std::string text;
    if (!outcome.Value.Ok()) {
      // A failure's error begins with the failure itself: it is named once.
      const std::string& error = *outcome.Value.Error();
      // The reason is put in front unless the error already starts with it. A failed write gives
      // its own text once; a closed window with no frames gives both sentences.
      text = error.rfind(reason, 0) == 0 ? error : reason + " " + error;
    } else {
      const auto& summary = outcome.Value.Value();
      text = reason + " Saved " + Seconds(summary.Duration.count()) + " s to " + summary.Path + ".";
    }
    // Raised after StopOnce has released its lock, so a handler may call Stop and gets the stored
    // result.
    Stopped.Raise(text);
  } catch (const std::exception& error) {
    WriteLog("Stopping the screen recording failed: " + DescribeException(std::current_exception()));
  }
}

ScreenRecorder::State::StopOutcome ScreenRecorder::State::StopOnce() {
  std::lock_guard lock(stopMutex_);
  {
    // Released again before Shutdown, which locks gate_ several times itself; a std::mutex must
    // not be locked twice by one thread.
    std::lock_guard gate(gate_);
    if (stopped_) return StopOutcome{*result_, false};
  }
  return StopOutcome{Shutdown(std::nullopt), true};
}

// Runs one step of the teardown and logs what it throws, so that a failing step does not keep the
// later ones from releasing their part.
void ScreenRecorder::State::Try(const std::string& step, const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    WriteLog("Screen recording teardown: could not " + step + ": " + error.what());
  }
}

// The teardown, from the producers to the writer: disk check, capture, recorder thread, sound,
// queue, writer thread, file. Each stage ends before the one it feeds, so nothing is queued after
// the queue is completed. A `reason` means that the start failed: the file is deleted and the
// reason becomes the error. Without one, whatever was written is finished and kept.
Result<ScreenRecordingSummary> ScreenRecorder::State::Shutdown(const std::optional<std::string>& reason) {
  stopping_ = true;
  Try("stop the disk-space check", [this] {
    {
      std::lock_guard lock(diskMutex_);
      diskStop_ = true;
    }
    diskWake_.notify_all();
    if (diskThread_.joinable()) diskThread_.join();
  });
  Try("end the capture session", [this] { frames_.reset(); });
  {
    std::lock_guard lock(gate_);
    captureEnded_ = true;
  }
  // From here on videoEnd_ and videoQueued_ can be read without a lock, as the thread that writes
  // them is gone.
  if (recorderThread_.joinable()) recorderThread_.join();
  const std::int64_t videoEnd = videoQueued_ ? videoEnd_ : [this] {
    std::lock_guard lock(gate_);
    return pacer_.End();
  }();
  // Set before the audio capture stops, so that blocks it still delivers while stopping are cut at
  // the end of the video too.
  audioCutoff_ = videoEnd;
  std::int64_t rejected = 0;
  if (audio_) {
    Try("stop the audio capture", [this] {
      const auto summary = audio_->Stop();
      WriteLog(summary.Ok() ? "Screen recording audio: " + summary.Value().ToString()
                            : "Screen recording audio failed: " + *summary.Error());
    });
    Try("unsubscribe from the audio capture", [this] {
      audio_->SourceLost.Unsubscribe(audioTokens_.at(0));
      audio_->Failed.Unsubscribe(audioTokens_.at(1));
      audio_->MicrophoneLevel.Unsubscribe(audioTokens_.at(2));
    });
    std::lock_guard lock(audioMutex_);
    if (timeline_) rejected = timeline_->Rejected();
  }
  // Must come before Complete: the writer thread looks at the flag as soon as the queue runs
  // empty.
  if (!reason) finalize_ = true;
  queue_.Complete();
  if (writerThread_.joinable()) {
    writerThread_.join();
  } else {
    // The start failed before the writer thread existed, so the entries are taken out here and
    // their pictures given back.
    for (ScreenWriteEntry entry; queue_.TryTake(entry);) entry = ScreenWriteEntry{};
  }
  const std::int64_t frames = framesWritten_.load();
  const std::int64_t blocks = audioWritten_.load();
  // Closes the file before it may be deleted below.
  Try("close the writer", [this] { writer_.reset(); });
  Result<ScreenRecordingSummary> result;
  // The writer's own error counts when it came too late for Fail to keep it.
  const std::optional<std::string> failure = FirstFailure() ? FirstFailure() : writerFailure_;
  // Some of the recording reached the file, so it stays, even when the result is a failure; the
  // message then says what was kept. A write failure takes precedence over a finishing error.
  if (!reason && (frames > 0 || blocks > 0)) {
    if (failure) {
      result = Result<ScreenRecordingSummary>::Fail(*failure + " The " + Seconds(videoEnd) +
                                                    " s before it were kept in " + path_ + ".");
    } else if (finalizeError_) {
      result = Result<ScreenRecordingSummary>::Fail("Finalizing " + path_ + " failed: " + *finalizeError_ +
                                                    ". The file is kept; it may play up to its last fragment.");
    } else {
      result =
          Result<ScreenRecordingSummary>::Success(ScreenRecordingSummary{path_, frames, TimeSpan(videoEnd), encoder_});
    }
  } else {
    // Either the start failed or nothing was written, so no file is left behind.
    ScreenRecorder::TryDelete(path_, log_);
    result = Result<ScreenRecordingSummary>::Fail(
        reason ? *reason : failure.value_or("No screen frames were captured, so nothing was saved."));
  }
  std::int64_t repeats, superseded, skipped;
  {
    std::lock_guard lock(gate_);
    repeats = pacer_.Repeats();
    superseded = pacer_.Superseded();
    skipped = pacer_.Skipped();
  }
  WriteLog(fmt::format(
      "Screen recording stopped: {} frames ({} repeats, {} captures superseded, {} ticks skipped, {} ticks dropped at "
      "the writer); {} audio blocks ({} dropped at the writer, {} before the start or out of order); per capture {}; "
      "per tick {}; {} encoder textures; {}",
      frames, repeats, superseded, skipped, ticksDropped_.load(), blocks, audioDropped_.load(), rejected,
      stats_.Describe(&ScreenRecorderStats::Capture, seams_.Clock.Frequency),
      stats_.Describe(&ScreenRecorderStats::Tick, seams_.Clock.Frequency), gpu_.TexturesAllocated(),
      stats_.DescribeSkew()));
  // Matches the Startup call made when this recording was started.
  MediaFoundation::Shutdown();
  std::lock_guard lock(gate_);
  // Stored last, so HasStopped turns true when the file is closed and the result is ready.
  stopped_ = true;
  result_ = result;
  return result;
}

bool ScreenRecorder::State::HasStopped() const {
  std::lock_guard lock(gate_);
  return stopped_;
}

// While recording, the time since the start. Once the capture has ended it is the end the pacer
// reached, and after a successful stop the exact length of the video in the file.
TimeSpan ScreenRecorder::State::Elapsed() const {
  std::lock_guard lock(gate_);
  if (result_ && result_->Ok()) return result_->Value().Duration;
  if (!captureEnded_ && pacer_.Origin()) return TimeSpan(NowTicks() - *pacer_.Origin());
  return TimeSpan(pacer_.End());
}

namespace {

// The sound capture of a recording, and the start's failure when it could not start.
struct ScreenAudioStart {
  std::shared_ptr<AudioCapture> Capture;
  std::optional<ScreenRecordingStartResult> Failure;
};

// Opens the chosen sources and maps a failure to the text and kind the caller shows. Needs
// options.Audio to be set. A source that was not chosen is passed as an empty opener, and openers
// given in the options replace the real devices.
ScreenAudioStart StartScreenAudio(const ScreenRecordingOptions& options, AudioBlockHandler onBlock,
                                  const ScreenRecorder::Log& log) {
  AudioEndpointOpener microphone;
  if (options.Audio->Microphone) {
    AudioEndpointOpener open = options.OpenMicrophone;
    if (!open) {
      open = [id = options.Audio->MicrophoneId] {
        return std::unique_ptr<IAudioEndpoint>(WasapiEndpoint::OpenMicrophone(id));
      };
    }
    microphone = [open]() -> std::unique_ptr<IAudioEndpoint> {
      try {
        return open();
      } catch (const AudioOpenException&) {
        // Passed on unchanged, because its kind picks the message for blocked access or a missing
        // device in the switch below.
        throw;
      } catch (const std::exception& error) {
        throw AudioOpenException(AudioStartFailure::Other,
                                 std::string("The microphone could not be started: ") + error.what());
      }
    };
  }
  // Both sources report other errors with the same kind, so this flag tells which one failed. It
  // is shared because the opener, which sets it, is handed over to the audio capture.
  auto systemSoundFailed = std::make_shared<std::atomic<bool>>(false);
  AudioEndpointOpener systemSound;
  if (options.Audio->SystemSound) {
    AudioEndpointOpener open = options.OpenSystemSound;
    if (!open) open = [] { return std::unique_ptr<IAudioEndpoint>(WasapiEndpoint::OpenSystemSound()); };
    systemSound = [open, systemSoundFailed]() -> std::unique_ptr<IAudioEndpoint> {
      try {
        return open();
      } catch (const std::exception& error) {
        systemSoundFailed->store(true);
        throw AudioOpenException(AudioStartFailure::Other,
                                 std::string("The system sound could not be recorded: ") + error.what());
      }
    };
  }
  AudioStartResult started = AudioCapture::Start(std::move(microphone), std::move(systemSound), std::move(onBlock), log,
                                                 TimeSpan(kMicrophoneOffset), TimeSpan(kSystemSoundOffset));
  if (started.Capture) return ScreenAudioStart{std::move(started.Capture), std::nullopt};
  switch (started.Failure) {
    case AudioStartFailure::AccessDenied:
      return {nullptr, ScreenRecordingStartResult::Fail(
                           "The desktop's privacy settings are blocking the microphone. Allow it in the desktop's "
                           "settings, or record without the microphone.",
                           ScreenRecordingStartFailure::MicrophoneAccessDenied)};
    case AudioStartFailure::NoDevice:
      return {nullptr, ScreenRecordingStartResult::Fail(
                           "No microphone is connected. Connect one, or record without the microphone.",
                           ScreenRecordingStartFailure::NoMicrophone)};
    default:
      return {nullptr,
              ScreenRecordingStartResult::Fail(started.Error.value_or("The sound could not be recorded."),
                                               systemSoundFailed->load() ? ScreenRecordingStartFailure::SystemSound
                                                                         : ScreenRecordingStartFailure::Microphone)};
  }
}

// What the checks found: the output size, the item's size, the free-space function and the volume.
struct ScreenStartPlan {
  PixelSize Output;
  CaptureSize Content;
  std::function<std::int64_t()> FreeSpace;
  std::string Volume;
};

// Runs the steps on the multithreaded-apartment thread: here, the caller's thread.
template <typename Function>
auto OnMta(Function&& function) {
  return function();
}

}  // namespace

// Starting on the multithreaded-apartment thread: everything started is released again on
// every way out but success, exceptions included.
static ScreenRecordingStartResult StartScreenRecorderOnMta(ScreenCaptureTarget target,
                                                           const ScreenRecordingOptions& options,
                                                           ScreenRecorder::Log log, ScreenRecorderSeams seams,
                                                           ScreenStartPlan plan,
                                                           std::shared_ptr<ScreenRecorder::State>& made);

ScreenRecordingStartResult ScreenRecorder::Start(std::shared_ptr<CaptureItem> item,
                                                 const ScreenRecordingOptions& options, Log log) {
  ScreenCaptureTarget target;
  // Without an item the target's functions stay empty, which the other Start reports as capture
  // not being supported.
  if (item) target = ScreenCaptureTarget::Of(std::move(item));
  return Start(std::move(target), options, std::move(log), ScreenRecorderSeams{});
}

// Each function holds the item, so it lives as long as the target. The pointer StartFrames returns
// owns the running capture: releasing it, as Shutdown does, ends the session.
ScreenCaptureTarget ScreenCaptureTarget::Of(std::shared_ptr<CaptureItem> item) {
  return ScreenCaptureTarget{.Size = [item] { return item->Size(); },
                             .IsMinimised = [item] { return item->IsMinimised(); },
                             .StartFrames = [item](CaptureFrameOptions options) -> std::shared_ptr<void> {
                               return std::shared_ptr<CaptureFrameSource>(item->StartFrames(std::move(options)));
                             }};
}

// Checks everything that can be checked without starting anything, so a refusal here has nothing
// to undo. The findings go into the plan, and the devices and the writer are started last.
ScreenRecordingStartResult ScreenRecorder::Start(ScreenCaptureTarget target, const ScreenRecordingOptions& options,
                                                 Log log, ScreenRecorderSeams seams) {
  namespace fs = std::filesystem;
  if (options.Path.find_first_not_of(" \t\r\n\v\f") == std::string::npos) {
    return ScreenRecordingStartResult::Fail("No file was given for the screen recording.");
  }
  if (options.FramesPerSecond < 1 || options.FramesPerSecond > 240) {
    return ScreenRecordingStartResult::Fail(
        fmt::format("Frames per second must be 1 to 240, not {}.", options.FramesPerSecond));
  }
  if (options.BitsPerSecond == 0) return ScreenRecordingStartResult::Fail("The bitrate must be above zero.");
  std::error_code error;
  const fs::path full = fs::absolute(options.Path, error);
  const fs::path folder = full.parent_path();
  if (error || folder.empty() || !fs::is_directory(folder, error)) {
    return ScreenRecordingStartResult::Fail("The folder for " + options.Path + " does not exist.");
  }
  // Looks at the link itself rather than its target, so a link that points nowhere also counts as
  // an existing file.
  if (fs::exists(fs::symlink_status(full, error))) {
    return ScreenRecordingStartResult::Fail(options.Path +
                                            " already exists; a screen recording never replaces a file.");
  }
  ScreenStartPlan plan;
  const ScreenFreeSpace reading = FreeSpace(full);
  plan.Volume = reading.Volume;
  std::optional<std::int64_t> freeBytes;
  if (reading.Error) {
    // Names the volume by the root of the path, since the reading gave no name.
    plan.Volume = folder.root_path().empty() ? folder.string() : folder.root_path().string();
    if (log) {
      log("Could not read the free space for " + folder.string() + ": " + *reading.Error +
          ". Recording without the disk-space guard.");
    }
  } else {
    freeBytes = reading.FreeBytes;
  }
  // A reader given in the options overrides the measured value, also when measuring failed.
  if (options.ReadFreeSpace) freeBytes = options.ReadFreeSpace();
  if (freeBytes) {
    if (auto refusal = RecordingDiskSpace::RefuseStart(*freeBytes, plan.Volume)) {
      return ScreenRecordingStartResult::Fail(*refusal, ScreenRecordingStartFailure::DiskSpace);
    }
  }
  plan.FreeSpace = options.ReadFreeSpace ? options.ReadFreeSpace : [full] {
    const ScreenFreeSpace now = FreeSpace(full);
    // An unreadable volume counts as having endless space, so it does not stop a running
    // recording.
    return now.Error ? kLargest : now.FreeBytes;
  };
  // Must come before the next two calls: an empty target has no functions to call.
  if (!target.StartFrames) return ScreenRecordingStartResult::Fail("Screen capture is not supported on this desktop.");
  if (target.IsMinimised()) {
    return ScreenRecordingStartResult::Fail("The window is minimized. Restore it, then start recording.");
  }
  plan.Content = target.Size();
  const PixelSize itemSize{plan.Content.Width, plan.Content.Height};
  PixelSize fitted;
  if (options.Part) {
    const auto cropped = ScreenRecordingSize::Crop(options.Part, itemSize);
    if (!cropped) return ScreenRecordingStartResult::Fail("The chosen part is not on the display.");
    auto fit = ScreenRecordingSize::Fit(cropped->Width, cropped->Height);
    if (!fit.Ok()) return ScreenRecordingStartResult::Fail(*fit.Error());
    fitted = fit.Value();
  } else {
    auto fit = ScreenRecordingSize::Fit(itemSize.Width, itemSize.Height);
    if (!fit.Ok()) return ScreenRecordingStartResult::Fail(*fit.Error());
    fitted = fit.Value();
  }
  // Each side is at least 64 pixels: a 200 x 40 fit is recorded as 200 x 64, and the letterboxing
  // fits the picture into it.
  plan.Output = PixelSize{std::max(64, fitted.Width), std::max(64, fitted.Height)};
  return OnMta([&] {
    std::shared_ptr<State> made;
    ScreenRecordingStartResult result =
        StartScreenRecorderOnMta(std::move(target), options, log, std::move(seams), std::move(plan), made);
    // On a failure `made` stays empty and the result carries the error alone.
    if (made) result.Value = std::shared_ptr<ScreenRecorder>(new ScreenRecorder(std::move(made)));
    return result;
  });
}

static ScreenRecordingStartResult StartScreenRecorderOnMta(ScreenCaptureTarget target,
                                                           const ScreenRecordingOptions& options,
                                                           ScreenRecorder::Log log, ScreenRecorderSeams seams,
                                                           ScreenStartPlan plan,
                                                           std::shared_ptr<ScreenRecorder::State>& made) {
  // The block handler reaches the recorder once it exists; blocks before that are dropped. It
  // holds the recorder weakly (the recorder holds the capture) and strongly during a block.
  struct AudioTarget {
    std::mutex Mutex;
    std::weak_ptr<ScreenRecorder::State> State;
  };
  auto recorder = std::make_shared<AudioTarget>();
  std::shared_ptr<AudioCapture> audio;
  if (options.HasAudio()) {
    ScreenAudioStart started = StartScreenAudio(
        options,
        [recorder](std::span<const std::int16_t> block, std::int64_t stamp) {
          std::shared_ptr<ScreenRecorder::State> state;
          {
            std::lock_guard lock(recorder->Mutex);
            // The lock covers just the lookup; the block is handled outside it, with the state
            // held alive by the local pointer.
            state = recorder->State.lock();
          }
          if (state) state->OnAudioBlock(block, stamp);
        },
        log);
    if (started.Failure) return *started.Failure;
    audio = std::move(started.Capture);
  }
  MediaFoundation::Startup();
  // Covers the steps until a State owns the sound and the writer, such as the return when neither
  // writer can be made.
  ScreenStartRollback rollback([&] {
    if (audio) audio->Stop();
    MediaFoundation::Shutdown();
  });
  const ScreenWriterRequest request{.Path = options.Path,
                                    .Size = plan.Output,
                                    .FramesPerSecond = options.FramesPerSecond,
                                    .BitsPerSecond = options.BitsPerSecond,
                                    .Sound = options.HasAudio()};
  // The hardware encoder is tried first, then the software one. If both fail, the message names
  // both errors.
  ScreenWriterResult writer = TryCreateWriter(seams.Writers, request, true, log);
  if (!writer.Writer) {
    const std::string hardwareError = *writer.Error;
    writer = TryCreateWriter(seams.Writers, request, false, log);
    if (!writer.Writer)
      return ScreenRecordingStartResult::Fail(*writer.Error + " (hardware attempt: " + hardwareError + ")");
  }
  auto state = std::make_shared<ScreenRecorder::State>(std::move(target), options, log, std::move(seams), plan.Output,
                                                       plan.Content, std::move(writer.Writer),
                                                       std::move(plan.FreeSpace), std::move(plan.Volume));
  state->AttachAudio(audio);
  // From here the teardown releases what was started.
  rollback.Dismiss();
  try {
    state->Begin();
  } catch (const std::exception& error) {
    const std::string text = kStartFailurePrefix + std::string(error.what());
    // Called directly rather than through StopOnce: the caller gets the error as the start's
    // result, and this path raises no Stopped event.
    state->Shutdown(text);
    return ScreenRecordingStartResult::Fail(text);
  }
  // Sound is let in after Begin has succeeded, first by the state and then by the handler, so the
  // first block that gets through is not dropped for a closed flag.
  state->DeliverAudio();
  {
    std::lock_guard lock(recorder->Mutex);
    recorder->State = state;
  }
  made = std::move(state);
  return ScreenRecordingStartResult{};
}

ScreenRecorder::ScreenRecorder(std::shared_ptr<State> state) : state_(std::move(state)) {}

ScreenRecorder::~ScreenRecorder() {
  // Waits for the whole teardown, which joins the threads. If an automatic stop is already
  // running, Stop waits for it to end.
  if (!state_->HasStopped()) Stop();
}

Event<std::string>& ScreenRecorder::Stopped() { return state_->Stopped; }
Event<std::string>& ScreenRecorder::AudioSourceLost() { return state_->AudioSourceLost; }
Event<float>& ScreenRecorder::MicrophoneLevel() { return state_->MicrophoneLevel; }
bool ScreenRecorder::HasStopped() const { return state_->HasStopped(); }
TimeSpan ScreenRecorder::Elapsed() const { return state_->Elapsed(); }
const std::string& ScreenRecorder::Encoder() const { return state_->Encoder(); }

// May be called again: later calls return the stored result. A manual stop does not raise Stopped,
// since its caller gets the outcome here.
Result<ScreenRecordingSummary> ScreenRecorder::Stop() {
  return OnMta([this] { return state_->StopOnce().Value; });
}

bool ScreenRecorder::IsInteropFailure(const std::exception& error) {
  return dynamic_cast<const PlatformError*>(&error) != nullptr;
}

ScreenFreeSpace ScreenRecorder::FreeSpace(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(path, error);
  // The file usually does not exist yet, so its folder is measured: /clips/a.mp4 is read as
  // /clips.
  if (!std::filesystem::is_directory(folder, error) && folder.has_parent_path()) folder = folder.parent_path();
  const FreeSpaceReading reading = ReadFreeSpace(folder);
  return ScreenFreeSpace{reading.Error, reading.Volume, reading.FreeBytes};
}

void ScreenRecorder::TryDelete(const std::filesystem::path& path, const Log& log) {
  std::error_code error;
  // A file that is already missing is not an error for this overload, so nothing is logged for it.
  std::filesystem::remove(path, error);
  if (error && log) log("Could not delete the empty screen recording " + path.string() + ": " + error.message());
}

}  // namespace pelmorant
