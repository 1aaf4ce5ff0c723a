#include "engine/audio/AudioCapture.h"

#include <gtest/gtest.h>

#include <pulse/def.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/WasapiEndpoint.h"
#include "platform/audio/SoundServer.h"
#include "model/time/PerformanceClock.h"
#include "support/PrivateSoundServer.h"

namespace pelmorant {
namespace {

using namespace std::chrono_literals;

// What a capture handed over, recorded under a lock; tests wait on it with a time cap.
class CaptureRecord {
 public:
  void AddBlock(std::span<const std::int16_t> block, std::int64_t stamp) {
    const std::lock_guard lock(mutex_);
    blocks_.emplace_back(block.begin(), block.end());
    stamps_.push_back(stamp);
    changed_.notify_all();
  }
  void AddLog(const std::string& line) {
    const std::lock_guard lock(mutex_);
    log_.push_back(line);
    changed_.notify_all();
  }
  void AddLevel(float level) {
    const std::lock_guard lock(mutex_);
    levels_.push_back(level);
    changed_.notify_all();
  }
  void AddLost(AudioSource source, const std::string& reason) {
    const std::lock_guard lock(mutex_);
    lost_.emplace_back(source, reason);
    changed_.notify_all();
  }

  // Waits (at most 20 s) until `done` holds for the record.
  bool WaitFor(const std::function<bool(const CaptureRecord&)>& done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 20s, [&] { return done(*this); });
  }

  AudioBlockHandler BlockHandler() {
    return [this](std::span<const std::int16_t> block, std::int64_t stamp) { AddBlock(block, stamp); };
  }
  AudioLog LogHandler() {
    return [this](const std::string& line) { AddLog(line); };
  }
  void Follow(AudioCapture& capture) {
    capture.MicrophoneLevel.Subscribe([this](float level) { AddLevel(level); });
    capture.SourceLost.Subscribe([this](AudioSource source, const std::string& reason) { AddLost(source, reason); });
  }

  // Read under the lock inside WaitFor, or after the capture stopped.
  std::vector<std::vector<std::int16_t>> blocks_;
  std::vector<std::int64_t> stamps_;
  std::vector<std::string> log_;
  std::vector<float> levels_;
  std::vector<std::pair<AudioSource, std::string>> lost_;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

// Zero crossings a second of one channel over the samples that carry sound (the test server's
// sources hand their sound over in bursts, so stretches of a capture are silent). A tone whose
// period is a whole number of samples may cross through a sample of exactly zero: such a lone
// zero belongs to the sound, and the crossing is the sign change around it.
double CrossingsPerSecond(const std::vector<std::vector<std::int16_t>>& blocks, int channel) {
  int crossings = 0;
  std::int64_t frames = 0;
  std::int16_t last = 0, lastSounding = 0;
  for (const auto& block : blocks) {
    for (std::size_t i = std::size_t(channel); i < block.size(); i += 2) {
      const std::int16_t sample = block[i];
      if (sample != 0 || last != 0) ++frames;
      if (sample != 0) {
        if (lastSounding != 0 && (lastSounding < 0) != (sample < 0)) ++crossings;
        lastSounding = sample;
      }
      last = sample;
    }
  }
  return frames == 0 ? 0.0 : crossings * 48'000.0 / static_cast<double>(frames);
}

bool SoundBlocks(const CaptureRecord& record, std::size_t count) {
  return static_cast<std::size_t>(std::count_if(record.blocks_.begin(), record.blocks_.end(), [](const auto& block) {
           return std::any_of(block.begin(), block.end(), [](std::int16_t v) { return v != 0; });
         })) >= count;
}

AudioCaptureOptions Sources(bool microphone, bool systemSound, std::optional<std::string> id = std::nullopt) {
  return AudioCaptureOptions{.Microphone = microphone, .SystemSound = systemSound, .MicrophoneId = std::move(id)};
}

TEST(AudioCaptureTest, TheMicrophoneGivesItsSineOnBothChannelsInBlocks480FramesApart) {
  const testing::PrivateSoundServer server;
  CaptureRecord record;
  AudioStartResult started = AudioCapture::Start(Sources(true, false), record.BlockHandler(), record.LogHandler());
  ASSERT_TRUE(started.Capture) << started.Error.value_or("");
  record.Follow(*started.Capture);
  ASSERT_TRUE(record.WaitFor([](const CaptureRecord& r) { return SoundBlocks(r, 10) && !r.levels_.empty(); }));
  const auto summary = started.Capture->Stop();
  ASSERT_TRUE(summary.Ok()) << summary.Error().value_or("");
  for (std::size_t i = 1; i < record.stamps_.size(); ++i) {
    ASSERT_EQ(record.stamps_[i] - record.stamps_[i - 1], 480 * PerformanceClock::System().Frequency / 48'000) << i;
  }
  // A 440 Hz sine crosses zero 880 times a second, on both channels.
  for (int channel : {0, 1}) EXPECT_NEAR(CrossingsPerSecond(record.blocks_, channel), 880.0, 60.0) << channel;
  EXPECT_GT(record.levels_.back(), 0.0f);
  EXPECT_EQ(summary.Value().Microphone.Name, "Sine source at 440 Hz");
  EXPECT_EQ(summary.Value().Microphone.Format, PcmFormat({44'100, 1, SampleEncoding::Float32}).ToString());
  EXPECT_EQ(summary.Value().Microphone.Lost, std::nullopt);
  EXPECT_EQ(summary.Value().SystemSound, AudioSourceSummary{});
  EXPECT_EQ(started.Capture->Stop().Value(), summary.Value()) << "a second Stop gives the first result";
}

TEST(AudioCaptureTest, TheSystemSoundCarriesWhatTheOutputPlays) {
  const testing::PrivateSoundServer server;
  server.Control("load-module module-sine sink=speakers frequency=1000");
  CaptureRecord record;
  AudioStartResult started = AudioCapture::Start(Sources(false, true), record.BlockHandler(), record.LogHandler());
  ASSERT_TRUE(started.Capture) << started.Error.value_or("");
  ASSERT_TRUE(record.WaitFor([](const CaptureRecord& r) { return SoundBlocks(r, 10); }));
  const auto summary = started.Capture->Stop();
  ASSERT_TRUE(summary.Ok()) << summary.Error().value_or("");
  EXPECT_NEAR(CrossingsPerSecond(record.blocks_, 0), 2'000.0, 120.0);
  EXPECT_EQ(summary.Value().SystemSound.Name, "System sound (Speakers)");
  EXPECT_EQ(summary.Value().SystemSound.Format, PcmFormat({44'100, 2, SampleEncoding::Int16}).ToString());
}

TEST(AudioCaptureTest, AnUnpluggedMicrophoneBecomesSilenceAndTheBlocksGoOn) {
  const testing::PrivateSoundServer server;
  CaptureRecord record;
  AudioStartResult started = AudioCapture::Start(Sources(true, true), record.BlockHandler(), record.LogHandler());
  ASSERT_TRUE(started.Capture) << started.Error.value_or("");
  record.Follow(*started.Capture);
  ASSERT_TRUE(record.WaitFor([](const CaptureRecord& r) { return !r.levels_.empty(); }));
  server.Control("unload-module module-sine-source");
  ASSERT_TRUE(record.WaitFor([](const CaptureRecord& r) { return !r.lost_.empty(); }));
  std::size_t blocksAtLoss = 0;
  ASSERT_TRUE(record.WaitFor([&](const CaptureRecord& r) {
    if (blocksAtLoss == 0) blocksAtLoss = r.blocks_.size();
    return r.blocks_.size() >= blocksAtLoss + 20;
  }));
  const auto summary = started.Capture->Stop();
  ASSERT_TRUE(summary.Ok()) << summary.Error().value_or("");
  EXPECT_EQ(record.lost_, (std::vector<std::pair<AudioSource, std::string>>{
                              {AudioSource::Microphone, "the device was disconnected"}}));
  EXPECT_EQ(record.levels_.back(), 0.0f);
  EXPECT_EQ(std::count(record.log_.begin(), record.log_.end(),
                       "The Microphone stopped: the device was disconnected. Recording carries on with silence for it."),
            1);
  EXPECT_EQ(summary.Value().Microphone.Lost, "the device was disconnected");
  EXPECT_EQ(summary.Value().SystemSound.Lost, std::nullopt);
}

TEST(AudioCaptureTest, ANewDefaultOutputEndsTheSystemSoundAndTheMicrophoneGoesOn) {
  const testing::PrivateSoundServer server;
  CaptureRecord record;
  AudioStartResult started = AudioCapture::Start(Sources(true, true), record.BlockHandler(), record.LogHandler());
  ASSERT_TRUE(started.Capture) << started.Error.value_or("");
  record.Follow(*started.Capture);
  server.Control("load-module module-null-sink sink_name=headphones");
  server.Control("set-default-sink headphones");
  ASSERT_TRUE(record.WaitFor([](const CaptureRecord& r) { return !r.lost_.empty(); }));
  std::size_t levelsAtLoss = 0;
  ASSERT_TRUE(record.WaitFor([&](const CaptureRecord& r) {
    if (levelsAtLoss == 0) levelsAtLoss = r.levels_.size();
    return r.levels_.size() >= levelsAtLoss + 3;
  }));
  const auto summary = started.Capture->Stop();
  ASSERT_TRUE(summary.Ok()) << summary.Error().value_or("");
  const std::string reason = "the default output changed (it is not followed: record again to capture the new one)";
  EXPECT_EQ(record.lost_, (std::vector<std::pair<AudioSource, std::string>>{{AudioSource::SystemSound, reason}}));
  EXPECT_GT(record.levels_.back(), 0.0f);
  EXPECT_EQ(summary.Value().Microphone.Lost, std::nullopt);
}

TEST(AudioCaptureTest, StartFailuresSayWhy) {
  const testing::PrivateSoundServer server;
  struct Case {
    const char* name;
    std::function<void()> prepare;
    AudioCaptureOptions options;
    AudioStartFailure failure;
    std::string error;
  };
  const Case cases[] = {
      {"both off", [] {}, Sources(false, false), AudioStartFailure::Other,
       "Nothing to record: both the microphone and the system sound are off."},
      {"unknown microphone", [] {}, Sources(true, false, "absent"), AudioStartFailure::NoDevice,
       "The chosen microphone is not connected (0x00000005 No such entity)."},
      {"no output", [&] { server.Control("unload-module module-null-sink"); }, Sources(true, true),
       AudioStartFailure::Other, "There is no sound output to record the system sound from (0x00000005 No such entity)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    const AudioStartResult result = AudioCapture::Start(c.options, nullptr, nullptr);
    EXPECT_FALSE(result.Capture);
    EXPECT_EQ(result.Failure, c.failure);
    EXPECT_EQ(result.Error, c.error);
  }
  // The microphone that opened before the system sound failed is closed again.
  EXPECT_EQ(server.Output("list short source-outputs"), "");
}

TEST(AudioCaptureTest, StopFromTheCapturesOwnEventIsRefused) {
  const testing::PrivateSoundServer server;
  CaptureRecord record;
  AudioStartResult started = AudioCapture::Start(Sources(true, false), nullptr, record.LogHandler());
  ASSERT_TRUE(started.Capture) << started.Error.value_or("");
  AudioCapture& capture = *started.Capture;
  capture.MicrophoneLevel.Subscribe([&capture](float) { capture.Stop(); });
  const std::string expected =
      "An audio event handler failed: AudioCapture.Stop was called from the capture thread (one of its own events); "
      "call it from another thread.";
  EXPECT_TRUE(record.WaitFor([&](const CaptureRecord& r) {
    return std::find(r.log_.begin(), r.log_.end(), expected) != r.log_.end();
  }));
  EXPECT_TRUE(capture.Stop().Ok());
}

// An endpoint of the test's own whose packets carry the stamps it is given.
class ScriptedEndpoint final : public IAudioEndpoint {
 public:
  explicit ScriptedEndpoint(std::int64_t age) : age_(age) {}
  const std::string& Name() const override { return name_; }
  const PcmFormat& Format() const override { return format_; }
  std::optional<std::string> Drain(const AudioPacketHandler& handler) override {
    const std::int64_t now = PerformanceClock::System().Counter();
    handler({}, 480, now - age_, true, false);
    return std::nullopt;
  }

 private:
  std::int64_t age_;
  std::string name_ = "Scripted";
  PcmFormat format_{48'000, 2, SampleEncoding::Float32};
};

TEST(AudioCaptureTest, ImpossibleStampsAreLoggedOnceAndPacketsPlacedByReadTime) {
  CaptureRecord record;
  const std::int64_t twoSeconds = 2 * PerformanceClock::System().Frequency;
  AudioStartResult started = AudioCapture::Start([&] { return std::make_unique<ScriptedEndpoint>(twoSeconds); },
                                                 nullptr, record.BlockHandler(), record.LogHandler(), {}, {});
  ASSERT_TRUE(started.Capture) << started.Error.value_or("");
  ASSERT_TRUE(record.WaitFor([](const CaptureRecord& r) { return r.blocks_.size() >= 30; }));
  const auto summary = started.Capture->Stop();
  ASSERT_TRUE(summary.Ok());
  EXPECT_EQ(record.log_, std::vector<std::string>{"The Microphone (Scripted) gives impossible timestamps; its packets "
                                                  "are placed by when they are read."});
  EXPECT_GT(summary.Value().Microphone.Stats.Received, 0);
  EXPECT_EQ(summary.Value().Microphone.MaxLateness, TimeSpan::zero());
}

TEST(AudioCaptureTest, RefusedAccessIsWordedForTheMicrophoneOnly) {
  const struct {
    int code;
    const char* what;
    bool loopback;
    AudioStartFailure failure;
    std::string message;
  } cases[] = {
      {PA_ERR_ACCESS, "the microphone Mic", false, AudioStartFailure::AccessDenied,
       "The system is blocking the microphone (the desktop's privacy settings): could not start the microphone Mic."},
      {PA_ERR_ACCESS, "the system sound (Speakers)", true, AudioStartFailure::Other,
       "Could not start the system sound (Speakers): 0x00000001 Access denied"},
      {PA_ERR_NOENTITY, "the microphone Mic", false, AudioStartFailure::NoDevice,
       "Could not start the microphone Mic: 0x00000005 No such entity"},
      {PA_ERR_TIMEOUT, "the microphone Mic", false, AudioStartFailure::Other, "Could not start the microphone Mic: 0x00000008 Timeout"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const AudioOpenException failure =
        WasapiEndpoint::OpenFailure(SoundServerError("pa_stream_connect_record", c.code), c.what, c.loopback);
    EXPECT_EQ(failure.Failure(), c.failure);
    EXPECT_STREQ(failure.what(), c.message.c_str());
  }
}

}  // namespace
}  // namespace pelmorant
