#include "engine/camera/FrameComposer.h"

#include <gtest/gtest.h>

#include <stdexcept>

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

TEST_P(FrameComposerTest, ChoosesTheBaseFrameAndItsTime) {
  const ComposeCase& c = GetParam();
  PatternFrames frames;
  const auto live = frames.Frame(1), clip = frames.Frame(2);
  FrameComposer composer;
  const auto composed = composer.Compose(ComposerInput{.Live = Nv12View::FromFrame(live, kLiveTime),
                                                       .LiveFresh = c.LiveFresh,
                                                       .Clip = Nv12View::FromFrame(clip),
                                                       .ClipStalled = c.ClipStalled,
                                                       .StandInWeight = c.Weight,
                                                       .TickUtcTicks = kTickTime});
  if (c.Expected == Shown::Nothing) {
    EXPECT_FALSE(composed.has_value());
    return;
  }
  ASSERT_TRUE(composed.has_value());
  EXPECT_EQ(composed->UtcTicks(), c.Expected == Shown::Live ? kLiveTime : kTickTime);
  std::vector<std::uint8_t> expected(kNv12FrameBytes);
  if (c.Expected == Shown::Live) expected.assign(live.begin(), live.end());
  if (c.Expected == Shown::Clip) expected.assign(clip.begin(), clip.end());
  if (c.Expected == Shown::Crossfade) Nv12Blend::Blend(live, clip, c.Weight, expected);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), composed->Bytes().begin()));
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

TEST(FrameComposerTest, MirrorsTheCrossfade) {
  PatternFrames frames;
  const auto live = frames.Frame(3), clip = frames.Frame(4);
  std::vector<std::uint8_t> expected(kNv12FrameBytes);
  Nv12Blend::Blend(live, clip, 100, expected);
  Nv12::Mirror(expected, expected);
  FrameComposer composer;
  ComposerInput input;
  input.Live = Nv12View::FromFrame(live);
  input.LiveFresh = true;
  input.Clip = Nv12View::FromFrame(clip);
  input.StandInWeight = 100;
  input.Mirror = true;
  const auto composed = composer.Compose(input);
  ASSERT_TRUE(composed.has_value());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), composed->Bytes().begin()));
}

TEST(FrameComposerTest, AStandInWeightWithoutAClipFrameIsAProgrammingError) {
  PatternFrames frames;
  FrameComposer composer;
  ComposerInput input;
  input.Live = Nv12View::FromFrame(frames.Frame(1));
  input.LiveFresh = true;
  input.StandInWeight = 1;
  EXPECT_THROW(composer.Compose(input), std::logic_error);
}

}  // namespace
}  // namespace pelmorant
