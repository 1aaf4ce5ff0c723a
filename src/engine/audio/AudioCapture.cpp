/*
 * Records the microphone, the system sound or both on one capture thread and hands mixed blocks to
 * the caller. Start creates the object and waits while that thread opens the endpoints. The thread
 * then drains them about every 10 ms: each packet is converted to stereo, resampled, stamped and
 * written to the mixer, which emits blocks a little behind the present. Stop ends the loop, joins
 * the thread and only then reads the totals. Events, log lines and blocks during recording come
 * from the capture thread.
 */
#include "engine/audio/AudioCapture.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/audio/WasapiEndpoint.h"
#include "model/audio/AudioClock.h"
#include "model/audio/PcmConverter.h"
#include "model/core/EnumMembers.h"
#include "model/core/ExceptionText.h"
#include "platform/audio/SoundServer.h"
#include "platform/core/Threads.h"

namespace pelmorant {

namespace {

constexpr std::int32_t kLevelWindowFrames = 2'400;  // 50 ms at 48 kHz
constexpr std::int64_t kMixerCapacityFrames = 48'000;

std::string CaptureSourceName(AudioSource kind) { return std::string(EnumName(kind).value_or("")); }

// Offset (100-ns ticks) in counter ticks, by integer division.
std::int64_t CaptureCounterTicks(TimeSpan offset, std::int64_t frequency) {
  return AudioClock::Scale(offset.count(), frequency, kTicksPerSecond);
}

}  // namespace

// One opened endpoint and what the capture keeps for it.
class AudioCapture::Source {
 public:
  // The endpoint must be declared before the name, format and resampler, which are read from it.
  // Name and format are kept as copies, so the summary can still use them after the endpoint is
  // closed. The packet handler captures this, so a Source must not move; the owner holds it by
  // pointer.
  Source(AudioSource kind, std::unique_ptr<IAudioEndpoint> endpoint, AudioCapture& owner)
      : kind_(kind),
        owner_(owner),
        endpoint_(std::move(endpoint)),
        name_(endpoint_->Name()),
        format_(endpoint_->Format()),
        resampler_(format_.SampleRate),
        onPacket_([this](std::span<const std::uint8_t> bytes, std::int64_t frames, std::optional<std::int64_t> stamp,
                         bool silent, bool discontinuity) { OnPacket(bytes, frames, stamp, silent, discontinuity); }) {
    // Only the microphone has a meter, so the system sound raises no level events.
    if (kind == AudioSource::Microphone) meter_.emplace(kLevelWindowFrames);
  }

  AudioSource Kind() const { return kind_; }
  const std::string& Name() const { return name_; }
  const PcmFormat& Format() const { return format_; }
  const std::optional<std::string>& LostReason() const { return lost_; }
  std::int64_t MaxLateness() const { return maxLateness_; }
  bool Open() const { return endpoint_ && !lost_; }

  // Reads the packets that are waiting. A returned reason means the endpoint is lost: the source
  // is closed for good, while the other one goes on recording.
  void Drain() {
    std::optional<std::string> reason = endpoint_->Drain(onPacket_);
    if (!reason) return;
    lost_ = std::move(reason);
    Close();
    owner_.WriteLog("The " + CaptureSourceName(kind_) + " stopped: " + *lost_ + ". Recording carries on with silence for it.");
    // A last level of zero, since no further packet will raise one.
    if (kind_ == AudioSource::Microphone) owner_.Raise(owner_.MicrophoneLevel, 0.0f);
    owner_.Raise(owner_.SourceLost, kind_, *lost_);
  }

  // May be called repeatedly: a lost source is closed by Drain and again by CloseSources when the
  // thread ends.
  void Close() {
    if (!endpoint_) return;
    try {
      endpoint_.reset();
    } catch (const std::exception& error) {
      owner_.WriteLog("Closing the " + CaptureSourceName(kind_) + " failed: " + error.what());
    }
  }

 private:
  void OnPacket(std::span<const std::uint8_t> bytes, std::int64_t frames, std::optional<std::int64_t> deviceStamp,
                bool silent, bool discontinuity) {
    // The buffers only grow, and are reused from packet to packet. Samples are interleaved, two
    // per frame.
    if (stereo_.size() < std::size_t(2 * frames)) {
      stereo_.resize(std::size_t(2 * frames));
      resampled_.resize(std::size_t(2 * resampler_.MaxOutputFrames(frames)));
    }
    if (silent) {
      // Silence is written out as zeros, so a silent packet takes the same path and fills its time
      // in the mixer.
      std::fill_n(stereo_.begin(), 2 * frames, 0.0f);
    } else {
      // From here on frames is the number converted, which the stamp and the resampler use.
      frames = PcmConverter::ToStereo(bytes, format_, stereo_);
    }
    // Must come before Process, so that samples from before the gap do not run into this packet.
    if (discontinuity) resampler_.Reset();
    const std::int64_t frequency = owner_.clock_.Frequency;
    const std::int64_t now = owner_.clock_.Counter();
    // A device stamp counts when it is at most one second old and at most 50 ms ahead. At
    // 10,000,000 counter ticks a second that is from now - 10,000,000 to now + 500,000.
    const bool plausible =
        deviceStamp && *deviceStamp >= now - frequency && *deviceStamp - now <= frequency / 20;
    // Logged once for each source. A packet with no stamp at all is placed the same way but not
    // logged.
    if (deviceStamp && !plausible && !implausible_) {
      implausible_ = true;
      owner_.WriteLog("The " + CaptureSourceName(kind_) + " (" + name_ +
                      ") gives impossible timestamps; its packets are placed by when they are read.");
    }
    // Without a usable stamp the packet is taken to end now: 480 frames at 48,000 Hz with
    // 10,000,000 ticks a second start 100,000 ticks, or 10 ms, earlier.
    const std::int64_t stamp = plausible ? *deviceStamp : now - frames * frequency / format_.SampleRate;
    const std::int64_t produced =
        resampler_.Process(std::span<const float>(stereo_.data(), std::size_t(2 * frames)), resampled_);
    const std::span<const float> output(resampled_.data(), std::size_t(2 * produced));
    // The user's offset is added only here, after the plausibility check, so a large offset cannot
    // make a good stamp look impossible. The last argument tells the mixer that the stamp was
    // estimated.
    owner_.mixer_->Write(static_cast<std::int32_t>(kind_), output, stamp + owner_.offsets_[std::size_t(kind_)],
                         discontinuity, !plausible);
    if (meter_) meter_->Add(output, [this](float peak) { owner_.Raise(owner_.MicrophoneLevel, peak); });
    // Lateness is the time from the device's stamp to the reading of the packet; estimated stamps
    // would say nothing about it.
    if (plausible) maxLateness_ = std::max(maxLateness_, now - *deviceStamp);
  }

  AudioSource kind_;
  AudioCapture& owner_;
  std::unique_ptr<IAudioEndpoint> endpoint_;
  std::string name_;
  PcmFormat format_;
  LinearResampler resampler_;
  std::optional<LevelMeter> meter_;
  AudioPacketHandler onPacket_;
  std::vector<float> stereo_;
  std::vector<float> resampled_;
  std::optional<std::string> lost_;
  std::int64_t maxLateness_ = 0;
  bool implausible_ = false;
};

AudioStartResult AudioCapture::Start(const AudioCaptureOptions& options, AudioBlockHandler onBlock, AudioLog log) {
  AudioEndpointOpener microphone;
  if (options.Microphone) {
    // The id is copied into the opener, which runs later on the capture thread. A source that is
    // switched off keeps an empty opener.
    microphone = [id = options.MicrophoneId] { return std::unique_ptr<IAudioEndpoint>(WasapiEndpoint::OpenMicrophone(id)); };
  }
  AudioEndpointOpener systemSound;
  if (options.SystemSound) systemSound = [] { return std::unique_ptr<IAudioEndpoint>(WasapiEndpoint::OpenSystemSound()); };
  return Start(std::move(microphone), std::move(systemSound), std::move(onBlock), std::move(log),
               options.MicrophoneOffset, options.SystemSoundOffset);
}

AudioStartResult AudioCapture::Start(AudioEndpointOpener microphone, AudioEndpointOpener systemSound,
                                     AudioBlockHandler onBlock, AudioLog log, TimeSpan microphoneOffset,
                                     TimeSpan systemSoundOffset) {
  if (!microphone && !systemSound) {
    return AudioStartResult::Fail(AudioStartFailure::Other,
                                  "Nothing to record: both the microphone and the system sound are off.");
  }
  const std::int64_t frequency = PerformanceClock::System().Frequency;
  // The order of openers and offsets must match the values of AudioSource, which index both
  // arrays.
  std::shared_ptr<AudioCapture> capture(new AudioCapture(
      {std::move(microphone), std::move(systemSound)}, std::move(onBlock), std::move(log),
      {CaptureCounterTicks(microphoneOffset, frequency), CaptureCounterTicks(systemSoundOffset, frequency)}));
  {
    std::unique_lock lock(capture->stateMutex_);
    // Waits until the endpoints are open or opening has failed, so a device error comes back as
    // the result of Start.
    capture->stateChanged_.wait(lock, [&] { return capture->opened_; });
  }
  if (capture->startFailure_) {
    // The thread is already on its way out. Joining it here keeps the destructor from calling Stop
    // on a capture that never started.
    capture->thread_.join();
    return *capture->startFailure_;
  }
  return AudioStartResult{.Capture = capture, .Error = std::nullopt, .Failure = AudioStartFailure::None};
}

// The new thread enters Run at once, so the members it uses must be declared before thread_. Empty
// handlers are replaced by ones that do nothing, which spares a check at each call.
AudioCapture::AudioCapture(std::array<AudioEndpointOpener, 2> openers, AudioBlockHandler onBlock, AudioLog log,
                           std::array<std::int64_t, 2> offsets)
    : clock_(PerformanceClock::System()),
      openers_(std::move(openers)),
      offsets_(offsets),
      onBlock_(onBlock ? std::move(onBlock) : AudioBlockHandler([](auto, auto) {})),
      log_(log ? std::move(log) : AudioLog([](const std::string&) {})),
      thread_([this] { Run(); }) {}

AudioCapture::~AudioCapture() {
  // After Stop or a failed start the thread is no longer joinable and nothing is left to do. On
  // the capture thread itself Stop would throw.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) Stop();
}

void AudioCapture::Run() {
  NameCurrentThread("Pelmorant audio");
  Open();
  if (!startFailure_) {
    try {
      Loop();
    } catch (const std::exception& error) {
      const std::int64_t seconds = mixer_->FramesEmitted() / AudioClock::kFrameRate;
      failure_ = fmt::format("Audio capture failed after {} s: {}", seconds, error.what());
      Raise(Failed, *failure_);
    }
  }
  // Closes the endpoints but keeps the sources and the mixer, which Stop reads for its summary.
  CloseSources();
  SignalOpened();
}

void AudioCapture::Open() {
  try {
    for (const AudioSource kind : {AudioSource::Microphone, AudioSource::SystemSound}) {
      const AudioEndpointOpener& opener = openers_[std::size_t(kind)];
      if (opener) sources_[std::size_t(kind)] = std::make_unique<Source>(kind, opener(), *this);
    }
    const std::int64_t now = clock_.Counter();
    // The mixer's time begins 20 ms before now: 200,000 of the 10,000,000 ticks in a second. It is
    // set after the endpoints have opened, so the time spent opening them is not recorded.
    mixer_.emplace(2, now - clock_.Frequency * 200'000 / kTicksPerSecond, clock_.Frequency, kMixerCapacityFrames);
  } catch (const AudioOpenException& error) {
    startFailure_ = AudioStartResult::Fail(error.Failure(), error.what());
  } catch (const SoundServerError& error) {
    startFailure_ = AudioStartResult::Fail(AudioStartFailure::Other,
                                           "Could not start the audio device: " + error.Description());
  } catch (const std::exception& error) {
    startFailure_ = AudioStartResult::Fail(AudioStartFailure::Other,
                                           std::string("Could not start the audio device: ") + error.what());
  }
  // The microphone may already be open when the system sound fails.
  if (startFailure_) CloseSources();
  SignalOpened();
}

void AudioCapture::Loop() {
  const std::int64_t smallerOffset = std::min(offsets_[0], offsets_[1]);
  // Output stays 100 ms behind the clock to give packets time to arrive. A negative offset moves
  // stamps into the past, so the lag grows by it: with offsets of -50 ms and 0 it is 150 ms.
  const std::int64_t lag = CaptureCounterTicks(TimeSpan(std::chrono::milliseconds(100)), clock_.Frequency) +
                           std::max<std::int64_t>(0, -smallerOffset);
  const std::int64_t holdUp = CaptureCounterTicks(TimeSpan(std::chrono::milliseconds(500)), clock_.Frequency);
  auto emit = [this](std::span<const std::int16_t> block, std::int64_t stamp) { onBlock_(block, stamp); };
  for (;;) {
    {
      std::unique_lock lock(stateMutex_);
      // Sleeps 10 ms between passes, but a stop request wakes it at once.
      if (stateChanged_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stopRequested_; })) break;
    }
    const std::int64_t now = clock_.Counter();
    // Passes the point reached last time only after a hold-up: with a lag of 100 ms, when more
    // than 400 ms lie between two passes. The mixer then moves on before the waiting packets are
    // written.
    mixer_->Advance(now - holdUp, emit);
    Drain();
    mixer_->Advance(now - lag, emit);
  }
  Drain();
  // No more packets will come, so the rest is emitted up to the present without the lag.
  mixer_->Advance(clock_.Counter(), emit);
}

void AudioCapture::Drain() {
  for (const auto& source : sources_) {
    if (source && source->Open()) source->Drain();
  }
}

void AudioCapture::CloseSources() {
  for (const auto& source : sources_) {
    if (source) source->Close();
  }
}

void AudioCapture::SignalOpened() {
  {
    const std::lock_guard lock(stateMutex_);
    // Set under the mutex, so that Start cannot miss the notification between its check and its
    // wait.
    opened_ = true;
  }
  stateChanged_.notify_all();
}

void AudioCapture::WriteLog(const std::string& text) const { log_(text); }

// Errors thrown by handlers go to the log, so one failing handler does not end the recording.
template <typename... Args>
void AudioCapture::Raise(const Event<Args...>& event, const Args&... args) const {
  event.RaiseEach(
      [this](std::exception_ptr error) { WriteLog("An audio event handler failed: " + ExceptionMessage(error)); },
      args...);
}

Result<AudioCaptureSummary> AudioCapture::Stop() {
  // A thread that joined itself would never finish.
  if (std::this_thread::get_id() == thread_.get_id()) {
    throw std::logic_error(
        "AudioCapture.Stop was called from the capture thread (one of its own events); call it from another thread.");
  }
  const std::lock_guard stopLock(stopMutex_);
  // Later and concurrent callers get the stored result, as the thread can be joined only once.
  if (stopResult_) return *stopResult_;
  {
    const std::lock_guard lock(stateMutex_);
    stopRequested_ = true;
  }
  stateChanged_.notify_all();
  thread_.join();
  // After the join no other thread writes the failure, the mixer or the sources, so they are read
  // without a lock.
  if (failure_) {
    stopResult_ = Result<AudioCaptureSummary>::Fail(*failure_);
  } else {
    stopResult_ = Result<AudioCaptureSummary>::Success(
        AudioCaptureSummary{.FramesEmitted = mixer_->FramesEmitted(),
                            .SkippedFrames = mixer_->SkippedFrames(),
                            .Microphone = Summarize(AudioSource::Microphone),
                            .SystemSound = Summarize(AudioSource::SystemSound)});
  }
  return *stopResult_;
}

AudioSourceSummary AudioCapture::Summarize(AudioSource kind) const {
  const auto& source = sources_[std::size_t(kind)];
  // A source that was switched off gives an empty summary; a lost one still reports its name,
  // format and reason.
  if (!source) return AudioSourceSummary{};
  return AudioSourceSummary{
      .Name = source->Name(),
      .Format = source->Format().ToString(),
      .Stats = mixer_->Stats(static_cast<std::int32_t>(kind)),
      .MaxLateness = TimeSpan(AudioClock::Scale(source->MaxLateness(), kTicksPerSecond, clock_.Frequency)),
      .Lost = source->LostReason()};
}

}  // namespace pelmorant
