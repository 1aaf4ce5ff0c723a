/*
 * Checks a mixer that sums the float stereo packets of several sources on one frame timeline and
 * hands out 480-frame blocks of 16-bit samples. The tests write packets with Write or Put, stamped
 * in counter ticks, then move the clock with AdvanceTo, which collects the blocks that have come
 * due, and look at samples, stamps and statistics. Packets are told apart by level: 0.125, 0.25
 * and 0.375 come out as 4,096, 8,192 and 12,288, so RunOf can find where one landed. Order
 * matters, as a write after an advance may already be late.
 */
#include "model/audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/audio/AudioClock.h"
#include "model/core/Rounding.h"
#include "support/ArgumentErrors.h"

namespace pelmorant {
namespace {

using testing::ExpectArgumentError;

constexpr std::int64_t kStart = 1'000'000'000;
constexpr std::int64_t kFrequency = 10'000'000;  // a counter of 100-ns ticks
constexpr std::int64_t kSecond = 48'000;         // frames

// Turns a frame number counted from the mixer's start into a counter stamp: frame 480 is 10 ms or
// 100,000 ticks, so its stamp is 1,000,100,000. Negative frames give stamps before the start.
std::int64_t StampOf(std::int64_t frame) { return kStart + AudioClock::FramesToTicks(frame, kFrequency); }

// Interleaved stereo, so a packet of 480 frames holds 960 floats, left and right alike.
std::vector<float> Constant(std::int64_t frames, float value) { return std::vector<float>(2 * frames, value); }

// Every block due by `frame`, concatenated, with their stamps.
struct Emitted {
  std::vector<std::int16_t> Samples;
  std::vector<std::int64_t> Stamps;
};

// The mixer keeps its read position between calls, so a second call returns just the blocks due
// since the first, and sample indices count from that position and not from frame 0.
Emitted AdvanceTo(AudioMixer& mixer, std::int64_t frame) {
  Emitted emitted;
  mixer.Advance(StampOf(frame), [&](std::span<const std::int16_t> block, std::int64_t stamp) {
    emitted.Samples.insert(emitted.Samples.end(), block.begin(), block.end());
    emitted.Stamps.push_back(stamp);
  });
  return emitted;
}

// The first frame and the number of frames whose left sample is `sample`.
std::pair<std::int64_t, std::int64_t> RunOf(const std::vector<std::int16_t>& samples, std::int16_t sample) {
  // -1 stays as the first frame when the sample does not occur, so a missing packet can't pass for
  // one at frame 0.
  std::int64_t first = -1, count = 0;
  for (std::size_t i = 0; i < samples.size(); i += 2) {
    if (samples[i] != sample) continue;
    if (first < 0) first = static_cast<std::int64_t>(i / 2);
    // Counts matches wherever they are, with no demand that they adjoin: two packets of one level
    // with another between them give the sum of both.
    ++count;
  }
  return {first, count};
}

TEST(AudioMixerTest, ConstructionChecksItsArguments) {
  ExpectArgumentError<ArgumentOutOfRangeError>([] { AudioMixer(0, kStart, kFrequency, 480); },
                                               "There must be at least one source.", "sources");
  ExpectArgumentError<ArgumentOutOfRangeError>([] { AudioMixer(1, kStart, 0, 480); },
                                               "The counter frequency must be greater than zero.", "frequency");
  // 0 and -480 divide evenly by 480, so a remainder check alone would let them through; the
  // capacity has to be positive too.
  for (const std::int64_t capacity : {1000, 479, 0, -480}) {
    ExpectArgumentError([&] { AudioMixer(1, kStart, kFrequency, capacity); },
                        "The capacity must be a whole number of 480-frame blocks, not " + std::to_string(capacity) + ".",
                        "capacityFrames");
  }
}

TEST(AudioMixerTest, TwoSourcesOfAQuarterMixToHalfScaleRoundedToEven) {
  AudioMixer mixer(2, kStart, kFrequency, kSecond);
  mixer.Write(0, Constant(480, 0.25f), kStart, false, false);
  mixer.Write(1, Constant(480, 0.25f), kStart, false, false);
  const Emitted emitted = AdvanceTo(mixer, 480);
  ASSERT_EQ(emitted.Samples.size(), 960u);
  for (const std::int16_t sample : emitted.Samples) ASSERT_EQ(sample, 16'384);  // 16,383.5 to even
  EXPECT_EQ(emitted.Stamps, std::vector<std::int64_t>{kStart});
  EXPECT_EQ(mixer.FramesEmitted(), 480);
  EXPECT_EQ(mixer.Stats(0), (AudioSourceStats{480, 0, 0, 0}));
}

TEST(AudioMixerTest, ASilentSourceAddsNothingAndBlocksComeOnTime) {
  AudioMixer mixer(2, kStart, kFrequency, kSecond);
  mixer.Write(0, Constant(480, 0.5f), kStart, false, false);
  // One block due and a half: one block, stamped by its first frame; then one more with nobody's sound.
  Emitted emitted = AdvanceTo(mixer, 720);
  ASSERT_EQ(emitted.Samples.size(), 960u);
  EXPECT_EQ(RunOf(emitted.Samples, 16'384), std::make_pair(std::int64_t{0}, std::int64_t{480}));
  emitted = AdvanceTo(mixer, 960);
  EXPECT_EQ(emitted.Stamps, std::vector<std::int64_t>{kStart + 100'000});
  EXPECT_EQ(RunOf(emitted.Samples, 0).second, 480);
  EXPECT_EQ(mixer.Stats(1), AudioSourceStats{});
}

// The first packet ends at frame 480, so a second one at drift 0 is stamped for frame 480. Small
// drifts keep it there, larger ones stretch or shrink it by one frame, and beyond a limit it moves
// to its stamp and counts a resync. Placement by read time tolerates more: 3 ms needs no
// correction and 200 ms is still corrected by one frame.
TEST(AudioMixerTest, AStartedSourceFollowsOnOrResyncsByItsDrift) {
  constexpr std::int64_t kMs = 48;  // frames
  const struct {
    const char* Case;
    std::int64_t Drift;  // of the second packet's stamp from where the first ended, in frames
    bool PlacedByReadTime;
    bool Discontinuity;
    std::int64_t First, Frames, Resyncs;
  } cases[] = {
      {"on time", 0, false, false, 480, 480, 0},
      {"within the correction", kMs, false, false, 480, 480, 0},
      {"3 ms late: one frame longer", 3 * kMs, false, false, 480, 481, 0},
      {"3 ms early: one frame shorter", -3 * kMs, false, false, 480, 479, 0},
      {"300 ms late: at its stamp", 300 * kMs, false, false, 480 + 300 * kMs, 480, 1},
      {"3 ms late by read time: no correction", 3 * kMs, true, false, 480, 480, 0},
      {"200 ms late by read time: one frame longer", 200 * kMs, true, false, 480, 481, 0},
      {"300 ms late by read time: at its stamp", 300 * kMs, true, false, 480 + 300 * kMs, 480, 1},
      {"a discontinuity: at its stamp, no resync", 2 * kMs, false, true, 480 + 2 * kMs, 480, 0},
  };
  for (const auto& c : cases) {
    AudioMixer mixer(1, kStart, kFrequency, kSecond);
    mixer.Write(0, Constant(480, 0.125f), kStart, false, c.PlacedByReadTime);
    std::vector<float> second = Constant(480, 0.25f);
    second[2 * 479] = second[2 * 479 + 1] = 0.375f;  // the last frame, which a longer packet repeats
    mixer.Write(0, second, StampOf(480 + c.Drift), c.Discontinuity, c.PlacedByReadTime);
    const Emitted emitted = AdvanceTo(mixer, kSecond);
    const auto [first, quarter] = RunOf(emitted.Samples, 8'192);
    const auto [last, lasts] = RunOf(emitted.Samples, 12'288);
    EXPECT_EQ(first, c.First) << c.Case;
    EXPECT_EQ(quarter + lasts, c.Frames) << c.Case;
    // A packet shortened by a frame may lose the marked last one; RunOf then has no position to
    // compare.
    if (lasts > 0) {
      EXPECT_EQ(last, c.First + quarter) << c.Case;
    }
    EXPECT_EQ(RunOf(emitted.Samples, 4'096), std::make_pair(std::int64_t{0}, std::int64_t{480})) << c.Case;
    // Received stays at the 960 frames written, whether the second packet was played as 479, 480
    // or 481.
    EXPECT_EQ(mixer.Stats(0), (AudioSourceStats{960, 0, 0, c.Resyncs})) << c.Case;
  }
}

// Both sources deliver 480 frames a packet, but the second one's stamps advance by 479 to 482. A
// step of 481 or 479 is made good by one added or removed frame a packet. At 482 one frame a
// packet remains, and the drift grows until the source resyncs; it can't exceed 2 x 999 = 1,998
// frames here, about 42 ms, so the limit for stamped packets must lie below that.
TEST(AudioMixerTest, ASourceWhoseClockDriftsSlowlyIsPulledBackWithoutGaps) {
  const struct {
    std::int64_t StampStep;  // frames between the stamps of 480-frame packets
    bool Resyncs;
  } cases[] = {{480, false}, {481, false}, {479, false}, {482, true}};
  for (const auto& c : cases) {
    AudioMixer mixer(2, kStart, kFrequency, kSecond);
    std::int64_t silent = 0;
    for (std::int64_t packet = 0; packet < 1000; ++packet) {
      mixer.Write(0, Constant(480, 0.25f), StampOf(packet * 480), false, false);
      mixer.Write(1, Constant(480, 0.25f), StampOf(packet * c.StampStep), false, false);
      // Mixed a little behind both sources, so that nothing comes late.
      mixer.Advance(StampOf(packet * 478), [&](std::span<const std::int16_t> block, std::int64_t) {
        for (const std::int16_t sample : block) silent += sample != 16'384;
      });
    }
    EXPECT_EQ(mixer.Stats(0), (AudioSourceStats{480'000, 0, 0, 0})) << c.StampStep;
    const AudioSourceStats drifting = mixer.Stats(1);
    EXPECT_EQ(drifting.Resyncs > 0, c.Resyncs) << c.StampStep;
    EXPECT_EQ(drifting.Late + drifting.Dropped, 0) << c.StampStep;
    // One frame a packet keeps up with one frame of drift a packet: every sample has both sources.
    if (!c.Resyncs) {
      // Not asked of the resyncing case, where the jump to the stamp may leave a gap.
      EXPECT_EQ(silent, 0) << c.StampStep;
    }
  }
}

TEST(AudioMixerTest, PacketsWithoutAStampFollowOnOrStartAtTheReadPosition) {
  AudioMixer mixer(1, kStart, kFrequency, kSecond);
  // Moves the read position to frame 960, so the first packet without a stamp has to start there
  // and not at frame 0.
  ASSERT_TRUE(AdvanceTo(mixer, 960).Samples.size() == 1920);
  mixer.Write(0, Constant(480, 0.125f), std::nullopt, false, false);
  mixer.Write(0, Constant(240, 0.25f), std::nullopt, false, false);
  // An empty span of 240 frames is silence that still takes its place.
  mixer.Put(0, {}, 240, std::nullopt, false, false);
  mixer.Write(0, Constant(480, 0.125f), std::nullopt, false, false);
  const Emitted emitted = AdvanceTo(mixer, 960 + 1440);
  EXPECT_EQ(RunOf(emitted.Samples, 4'096), std::make_pair(std::int64_t{0}, std::int64_t{960}));
  EXPECT_EQ(RunOf(emitted.Samples, 8'192), std::make_pair(std::int64_t{480}, std::int64_t{240}));
  EXPECT_EQ(RunOf(emitted.Samples, 0), std::make_pair(std::int64_t{720}, std::int64_t{240}));
}

TEST(AudioMixerTest, LateFramesAndFramesBeyondTheRingAreCounted) {
  AudioMixer mixer(2, kStart, kFrequency, kSecond);
  AdvanceTo(mixer, 960);
  // Frames 720..1199: the first 240 have gone out.
  mixer.Write(0, Constant(480, 0.25f), StampOf(720), false, false);
  // Frames 48,860..49,339 with the read position at 960: 380 lie past the ring's second.
  mixer.Write(1, Constant(480, 0.375f), StampOf(960 + kSecond - 100), false, false);
  // Late frames still count as received: 480 = 240 late + 240 mixed.
  EXPECT_EQ(mixer.Stats(0), (AudioSourceStats{480, 240, 0, 0}));
  // The ring reaches from frame 960 to 48,960, so 100 frames fit.
  EXPECT_EQ(mixer.Stats(1), (AudioSourceStats{480, 0, 380, 0}));
  const Emitted emitted = AdvanceTo(mixer, 960 + kSecond);
  EXPECT_EQ(RunOf(emitted.Samples, 8'192), std::make_pair(std::int64_t{0}, std::int64_t{240}));
  EXPECT_EQ(RunOf(emitted.Samples, 12'288), std::make_pair(kSecond - 100, std::int64_t{100}));
}

TEST(AudioMixerTest, AGapOfMoreThanFiveSecondsIsSkippedAndClearsTheRings) {
  AudioMixer mixer(1, kStart, kFrequency, kSecond);
  AdvanceTo(mixer, 480);
  // Frames 480..959 share their cells with frames 6 s later.
  mixer.Write(0, Constant(480, 0.25f), StampOf(480), false, false);
  // The clock is 288,000 frames ahead of the read position at 480. That exceeds 5 s or 240,000
  // frames, so the position jumps without a callback.
  const Emitted gap = AdvanceTo(mixer, 480 + 6 * kSecond);
  EXPECT_TRUE(gap.Samples.empty());
  EXPECT_EQ(mixer.SkippedFrames(), 6 * kSecond);
  EXPECT_EQ(mixer.FramesEmitted(), 480);
  const Emitted after = AdvanceTo(mixer, 960 + 6 * kSecond);
  EXPECT_EQ(after.Stamps, std::vector<std::int64_t>{StampOf(480 + 6 * kSecond)});
  // The 0.25 written before the gap would sound here, 288,000 frames being six whole turns of the
  // 48,000-frame ring, had the skip left it in its cells.
  EXPECT_EQ(RunOf(after.Samples, 0).second, 480);
  // Exactly 5 s behind is caught up block by block.
  AudioMixer patient(1, kStart, kFrequency, kSecond);
  EXPECT_EQ(AdvanceTo(patient, 5 * kSecond).Stamps.size(), 500u);
  EXPECT_EQ(patient.SkippedFrames(), 0);
}

TEST(AudioMixerTest, NothingIsEmittedBeforeTheStartOrForAPartBlock) {
  AudioMixer mixer(1, kStart, kFrequency, 480);
  EXPECT_TRUE(AdvanceTo(mixer, -48'000).Samples.empty());
  EXPECT_TRUE(AdvanceTo(mixer, 479).Samples.empty());
  EXPECT_EQ(mixer.FramesEmitted(), 0);
}

TEST(AudioMixerTest, WriteAndPutRefuseMalformedPackets) {
  AudioMixer mixer(2, kStart, kFrequency, 480);
  const float three[] = {0.1f, 0.2f, 0.3f};
  ExpectArgumentError([&] { mixer.Write(0, three, kStart, false, false); },
                      "Interleaved stereo has an even number of samples, not 3.", "stereo");
  ExpectArgumentError([&] { mixer.Put(0, std::span(three).first(2), 2, kStart, false, false); },
                      "2 frames need 4 samples; got 2.", "stereo");
  // An empty span is a valid packet of silence, which leaves the index, 2 with two sources, as the
  // error.
  ExpectArgumentError<ArgumentOutOfRangeError>([&] { mixer.Put(2, {}, 1, kStart, false, false); },
                                               "There is no source with this index.", "source");
  ExpectArgumentError<ArgumentOutOfRangeError>([&] { mixer.Put(0, {}, -1, kStart, false, false); },
                                               "The frame count cannot be negative.", "frames");
  mixer.Put(0, {}, 0, kStart, false, false);
  EXPECT_EQ(mixer.Stats(0), AudioSourceStats{});
}

// Up to 0.8 the limiter returns its input. Above that the expected values follow 0.8 + 0.2 x
// tanh((x - 0.8) / 0.2): 0.9 gives 0.8 + 0.2 x 0.46212 = 0.89242. The curve is odd and approaches
// 1, so the scaled samples stay within -32,767 to 32,767, and NaN becomes silence.
TEST(AudioMixerTest, SoftClipKeepsTheQuietPartAndBendsTheLoudPart) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float In, Out;
    std::int16_t Sample;
  } cases[] = {
      {0.5f, 0.5f, 16'384},          {0.8f, 0.8f, 26'214},       {-0.5f, -0.5f, -16'384},
      {0.9f, 0.89242345f, 29'242},   {1.2f, 0.99280548f, 32'531}, {-1.2f, -0.99280548f, -32'531},
      {5.0f, 1.0f, 32'767},          {-1e30f, -1.0f, -32'767},    {nan, 0.0f, 0},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(AudioMixer::SoftClip(c.In), c.Out) << c.In;
    EXPECT_EQ(RoundHalfEven(AudioMixer::SoftClip(c.In) * 32'767.0f), c.Sample) << c.In;
  }
  // Two sources at 0.6 mix to 1.2: the samples of a block are the limiter's.
  AudioMixer mixer(2, kStart, kFrequency, 480);
  mixer.Write(0, Constant(480, 0.6f), kStart, false, false);
  mixer.Write(1, Constant(480, 0.6f), kStart, false, false);
  EXPECT_EQ(RunOf(AdvanceTo(mixer, 480).Samples, 32'531).second, 480);
}

TEST(AudioMixerTest, StatsHaveTheirTextForm) {
  // The braced statistics in the tests above rely on this field order.
  EXPECT_EQ((AudioSourceStats{1, 2, 3, 4}).ToString(), "AudioSourceStats { Received = 1, Late = 2, Dropped = 3, Resyncs = 4 }");
}

}  // namespace
}  // namespace pelmorant
