#include "engine/camera/FrameComposer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "model/core/ArgumentError.h"
#include "model/frames/Nv12.h"
#include "model/frames/Nv12Blend.h"
#include "model/frames/Nv12Frame.h"
#include "support/PatternFrames.h"

namespace pelmorant {
namespace {

using testing::PatternFrames;

constexpr std::int64_t kLiveTime = 1'000, kTickTime = 2'000;

enum class Shown { Nothing, Live, Clip, Crossfade };

struct ComposeCase {
  const char* Name;
  std::int32_t Weight;
  bool LiveFresh;
  bool ClipStalled;
  Shown Expected;
  friend void PrintTo(const ComposeCase& c, std::ostream* os) { *os << c.Name; }
};

class FrameComposerTest : public ::testing::TestWithParam<ComposeCase> {};

// The frame `base` composes, written over a frame of other bytes.
std::vector<std::uint8_t> Composed(const BaseFrame& base) {
  std::vector<std::uint8_t> frame(kNv12FrameBytes, 0x5A);
  FrameComposer::Compose(base, frame);
  return frame;
}

TEST_P(FrameComposerTest, ChoosesTheBaseFrameAndItsTime) {
  const ComposeCase& c = GetParam();
  PatternFrames frames;
  const auto live = frames.Frame(1), clip = frames.Frame(2);
  const auto chosen = FrameComposer::Choose(ComposerInput{.Live = Nv12View::FromFrame(live, kLiveTime),
                                                          .LiveFresh = c.LiveFresh,
                                                          .Clip = Nv12View::FromFrame(clip),
                                                          .ClipStalled = c.ClipStalled,
                                                          .StandInWeight = c.Weight,
                                                          .TickUtcTicks = kTickTime});
  if (c.Expected == Shown::Nothing) {
    EXPECT_FALSE(chosen.has_value());
    return;
  }
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->Picture.UtcTicks(), c.Expected == Shown::Live ? kLiveTime : kTickTime);
  std::vector<std::uint8_t> expected(kNv12FrameBytes);
  if (c.Expected == Shown::Live) expected.assign(live.begin(), live.end());
  if (c.Expected == Shown::Clip) expected.assign(clip.begin(), clip.end());
  if (c.Expected == Shown::Crossfade) Nv12Blend::Blend(live, clip, c.Weight, expected);
  EXPECT_TRUE(Composed(*chosen) == expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FrameComposerTest,
                         ::testing::Values(ComposeCase{"LiveFresh", 0, true, false, Shown::Live},
                                           ComposeCase{"LiveNotFresh", 0, false, false, Shown::Nothing},
                                           ComposeCase{"FadeWithFreshLive", 16, true, false, Shown::Crossfade},
                                           ComposeCase{"FadeWithFreshLiveAndStalledClip", 240, true, true,
                                                       Shown::Crossfade},
                                           ComposeCase{"FadeWithoutLive", 128, false, false, Shown::Clip},
                                           ComposeCase{"ClipWithFreshLive", 256, true, false, Shown::Clip},
                                           ComposeCase{"ClipWithFreshLiveStalled", 256, true, true, Shown::Clip},
                                           ComposeCase{"ClipWithoutLive", 256, false, false, Shown::Clip},
                                           ComposeCase{"FadeStalledWithoutLive", 16, false, true, Shown::Nothing},
                                           ComposeCase{"ClipStalledWithoutLive", 256, false, true, Shown::Nothing}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Mirrored: live alone, Clip alone and the crossfade, each the same bytes as the separate passes.
TEST(FrameComposerTest, MirrorsEveryBaseFrame) {
  PatternFrames frames;
  const auto live = frames.Frame(3), clip = frames.Frame(4);
  for (const std::int32_t weight : {0, 100, 256}) {
    SCOPED_TRACE(weight);
    std::vector<std::uint8_t> expected(kNv12FrameBytes);
    Nv12Blend::Blend(live, clip, weight, expected);
    Nv12::Mirror(expected, expected);
    ComposerInput input;
    input.Live = Nv12View::FromFrame(live);
    input.LiveFresh = true;
    input.Clip = Nv12View::FromFrame(clip);
    input.StandInWeight = weight;
    input.Mirror = true;
    const auto chosen = FrameComposer::Choose(input);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_TRUE(Composed(*chosen) == expected);
  }
}

// Live alone may come at any stride and is copied as it is; what is mirrored or crossfaded must
// be packed, and every frame 1080p, which Choose checks before anything is written.
TEST(FrameComposerTest, CopiesLiveFramesAtTheirStridesAndRefusesFramesItCannotCompose) {
  PatternFrames frames;
  const auto frame = frames.Frame(5);
  std::vector<std::uint8_t> luma(2000 * 1079 + 1920), chroma(1930 * 539 + 1920);
  for (int r = 0; r < 1080; ++r) std::copy_n(&frame[1920 * r], 1920, &luma[2000 * r]);
  for (int r = 0; r < 540; ++r) std::copy_n(&frame[kNv12LumaBytes + 1920 * r], 1920, &chroma[1930 * r]);
  ComposerInput input;
  input.Live = Nv12View(luma, 2000, chroma, 1930, kNv12Width, kNv12Height, kLiveTime);
  input.LiveFresh = true;
  const auto chosen = FrameComposer::Choose(input);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_TRUE(std::ranges::equal(Composed(*chosen), frame));

  input.Mirror = true;
  EXPECT_THROW(FrameComposer::Choose(input), std::logic_error);
  input.Mirror = false;
  input.Clip = Nv12View::FromFrame(frame);
  input.StandInWeight = 100;
  EXPECT_THROW(FrameComposer::Choose(input), std::logic_error);
  const std::vector<std::uint8_t> small(640 * 480 * 3 / 2);
  input.Clip = Nv12View(small, 640, std::span(small).subspan(640 * 480), 640, 640, 480);
  input.Live = Nv12View::FromFrame(frame);
  EXPECT_THROW(FrameComposer::Choose(input), ArgumentError);
}

TEST(FrameComposerTest, AStandInWeightWithoutAClipFrameIsAProgrammingError) {
  PatternFrames frames;
  ComposerInput input;
  input.Live = Nv12View::FromFrame(frames.Frame(1));
  input.LiveFresh = true;
  input.StandInWeight = 1;
  EXPECT_THROW(FrameComposer::Choose(input), std::logic_error);
}

}  // namespace
}  // namespace pelmorant
