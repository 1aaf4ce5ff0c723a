#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/core/ArgumentError.h"
#include "model/core/Rounding.h"
#include "model/edit/VideoShrink.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

constexpr std::int64_t kShrinkTestMb = 1'048'576;
constexpr std::int64_t kShrinkTestSecond = 10'000'000;

TimeSpan ShrinkSeconds(double seconds) { return TimeSpan(std::int64_t(seconds * kShrinkTestSecond)); }

ShrinkOptions Limited(double megabytes, ShrinkResolution resolution = ShrinkResolution::Original) {
  return ShrinkOptions{resolution, ShrinkQuality::Medium, megabytes};
}

TEST(VideoShrinkTest, SizeBringsTheShorterSideDownAndNeverEnlarges) {
  struct Case {
    std::int32_t Width, Height;
    ShrinkResolution Resolution;
    PixelSize Expected;
  };
  const Case cases[] = {
      {1920, 1080, ShrinkResolution::P720, {1280, 720}},   {1080, 1920, ShrinkResolution::P720, {720, 1280}},
      {1280, 720, ShrinkResolution::P1080, {1280, 720}},   {1281, 721, ShrinkResolution::Original, {1280, 720}},
      {3840, 2160, ShrinkResolution::P480, {854, 480}},    {1, 1, ShrinkResolution::Original, {2, 2}},
      {1920, 1080, ShrinkResolution::P1080, {1920, 1080}}, {640, 480, ShrinkResolution::P480, {640, 480}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VideoShrink::Size(c.Width, c.Height, c.Resolution), c.Expected) << c.Width << "x" << c.Height;
  }
}

TEST(VideoShrinkTest, EvenRoundsHalvesAwayAndStaysWithinTheSide) {
  struct Case {
    double Scaled;
    std::int32_t Side;
    std::int32_t Expected;
  };
  const Case cases[] = {{1280.0, 1920, 1280}, {1281.0, 1281, 1280}, {853.33, 1920, 854}, {1.0, 1920, 2},
                        {0.4, 1920, 2},       {5.0, 9, 6},          {3.0, 1, 2},         {-4.0, 10, 2}};
  for (const Case& c : cases) EXPECT_EQ(VideoShrink::Even(c.Scaled, c.Side), c.Expected) << c.Scaled;
}

TEST(VideoShrinkTest, QualityBitrateScalesWithPixelsAndRate) {
  EXPECT_EQ(VideoShrink::QualityBitrate(ShrinkQuality::High, 1920, 1080, 30), 5'000'000u);
  EXPECT_EQ(VideoShrink::QualityBitrate(ShrinkQuality::High, 1920, 1080, 60), 7'500'000u);
  EXPECT_EQ(VideoShrink::QualityBitrate(ShrinkQuality::Medium, 1920, 1080, 30), 2'500'000u);
  EXPECT_EQ(VideoShrink::QualityBitrate(ShrinkQuality::Small, 1280, 720, 30),
            std::uint32_t(RoundHalfEven(1'200'000.0 * 4 / 9)));
  EXPECT_EQ(VideoShrink::QualityBitrate(ShrinkQuality::Small, 1, 1, 1), 1u);
}

TEST(VideoShrinkTest, FitBitrateLeavesRoomForTheContainerAndTheSound) {
  const double budget = 10.0 * kShrinkTestMb * 8 / 60;
  EXPECT_EQ(VideoShrink::FitBitrate(10, ShrinkSeconds(60), true),
            std::uint32_t(RoundHalfEven(budget * 0.98 / 1.15 - 128'000)));
  EXPECT_EQ(VideoShrink::FitBitrate(10, ShrinkSeconds(60), false), std::uint32_t(RoundHalfEven(budget * 0.98 / 1.15)));
  EXPECT_EQ(VideoShrink::FitBitrate(0.01, ShrinkSeconds(600), true), VideoShrink::kLeastBitrate);
}

TEST(VideoShrinkTest, PlanTakesTheLimitOrTheQualityCappedByTheSourceRate) {
  const ShrinkOptions medium720{ShrinkResolution::P720, ShrinkQuality::Medium, std::nullopt};
  EXPECT_EQ(VideoShrink::Plan(medium720, 1920, 1080, 30, ShrinkSeconds(10), true, std::nullopt),
            (ShrinkPlan{1280, 720, VideoShrink::QualityBitrate(ShrinkQuality::Medium, 1280, 720, 30)}));
  // A source of 1 MB over 10 s averages 838,861 bit/s: the plan asks no more.
  EXPECT_EQ(VideoShrink::Plan(medium720, 1920, 1080, 30, ShrinkSeconds(10), true, kShrinkTestMb).VideoBitrate,
            838'861u);
  // The cap never goes below the least rate.
  EXPECT_EQ(VideoShrink::Plan(medium720, 1920, 1080, 30, ShrinkSeconds(10), true, 1000).VideoBitrate,
            VideoShrink::kLeastBitrate);
  EXPECT_EQ(
      VideoShrink::Plan(Limited(10, ShrinkResolution::P480), 1920, 1080, 60, ShrinkSeconds(60), false, std::nullopt),
      (ShrinkPlan{854, 480, VideoShrink::FitBitrate(10, ShrinkSeconds(60), false)}));
  // A huge limit saturates the unsigned 32-bit rate.
  EXPECT_EQ(VideoShrink::Plan(Limited(1e9), 1920, 1080, 30, ShrinkSeconds(1), false, std::nullopt).VideoBitrate,
            UINT32_MAX);
}

TEST(VideoShrinkTest, RetryBitrateOnlyForAMissedLimit) {
  EXPECT_EQ(VideoShrink::RetryBitrate(Limited(10), 1'000'000, 12 * kShrinkTestMb),
            std::uint32_t(RoundHalfEven(10.0 / 12.0 * 1'000'000 * 0.85)));
  EXPECT_EQ(VideoShrink::RetryBitrate(Limited(10), 1'000'000, 10 * kShrinkTestMb), std::nullopt);
  EXPECT_EQ(VideoShrink::RetryBitrate(ShrinkOptions{}, 1'000'000, 12 * kShrinkTestMb), std::nullopt);
  EXPECT_EQ(VideoShrink::RetryBitrate(Limited(10), VideoShrink::kLeastBitrate, 12 * kShrinkTestMb), std::nullopt);
  EXPECT_EQ(VideoShrink::RetryBitrate(Limited(1), 120'000, 100 * kShrinkTestMb), VideoShrink::kLeastBitrate);
}

Task<void> ResizeShrinkOutput(std::filesystem::path path, std::int64_t bytes) {
  std::filesystem::resize_file(path, std::uintmax_t(bytes));
  co_return;
}

TEST(VideoShrinkTest, EncodeRunsOnceMoreAtTheRetryRateWhenTheLimitWasMissed) {
  testing::TempFolder folder;
  const auto path = folder.Path() / "out.mp4";
  // Each run writes what the rate asks for: 12 MB at the first rate, 11 MB after.
  std::vector<std::uint32_t> rates;
  const auto encode = [&](ShrinkPlan plan) -> Task<void> {
    rates.push_back(plan.VideoBitrate);
    return ResizeShrinkOutput(path, rates.size() == 1 ? 12 * kShrinkTestMb : 11 * kShrinkTestMb);
  };
  std::ofstream(path).close();
  SyncWait(VideoShrink::EncodeAsync(Limited(10), ShrinkPlan{640, 360, 1'000'000}, path, encode));
  ASSERT_EQ(rates.size(), 2u);
  EXPECT_EQ(rates[1], std::uint32_t(RoundHalfEven(10.0 / 12.0 * 1'000'000 * 0.85)));
  EXPECT_EQ(VideoShrink::Missed(11 * kShrinkTestMb, Limited(10)),
            " It could not fit under 10 MB at the original size: it came out at 11.0 MB.");

  rates.clear();
  SyncWait(VideoShrink::EncodeAsync(ShrinkOptions{}, ShrinkPlan{640, 360, 1'000'000}, path, encode));
  EXPECT_EQ(rates.size(), 1u);
}

TEST(VideoShrinkTest, OutputPathNumbersTakenNamesInTheSourceFolder) {
  const std::filesystem::path source = "/videos/a.mov";
  const std::set<std::filesystem::path> taken = {"/videos/a-small.mp4", "/videos/a-small-2.mp4"};
  const auto exists = [&](const std::filesystem::path& path) { return taken.count(path) > 0; };
  EXPECT_EQ(VideoShrink::OutputPath(source, exists, "-small"), "/videos/a-small-3.mp4");
  EXPECT_EQ(VideoShrink::OutputPath("/videos/b.mov", exists, "-small"), "/videos/b-small.mp4");
  const std::set<std::filesystem::path> one = {"/videos/a-small.mp4"};
  EXPECT_EQ(VideoShrink::OutputPath(
                source, [&](const auto& path) { return one.count(path) > 0; }, "-small"),
            "/videos/a-small-2.mp4");
  EXPECT_EQ(VideoShrink::OutputPath("clip.mkv", exists, "-blurred"), "clip-blurred.mp4");
}

TEST(VideoShrinkTest, TextsNameSizesSavingsAndTheMissedLimit) {
  const ShrinkOptions plain{};
  EXPECT_EQ(VideoShrink::Mb(0), "0.0 MB");
  EXPECT_EQ(VideoShrink::Mb(kShrinkTestMb * 3 / 2), "1.5 MB");
  EXPECT_EQ(VideoShrink::Outcome("a-small.mp4", 100 * kShrinkTestMb, 40 * kShrinkTestMb, plain),
            "a-small.mp4 is 40.0 MB, 60.0 MB smaller (60%).");
  EXPECT_EQ(VideoShrink::Outcome("a-small.mp4", 10 * kShrinkTestMb, 12 * kShrinkTestMb, plain),
            "a-small.mp4 is 12.0 MB, no smaller than the original (10.0 MB).");
  EXPECT_EQ(VideoShrink::Outcome("a-small.mp4", 100 * kShrinkTestMb, 12 * kShrinkTestMb,
                                 Limited(10.5, ShrinkResolution::P720)),
            "a-small.mp4 is 12.0 MB, 88.0 MB smaller (88%). It could not fit under 10.5 MB at 720p: it came out at "
            "12.0 MB.");
  EXPECT_EQ(VideoShrink::Missed(12 * kShrinkTestMb, Limited(9.999, ShrinkResolution::P1080)),
            " It could not fit under 10 MB at 1080p: it came out at 12.0 MB.");
  EXPECT_EQ(VideoShrink::Missed(10 * kShrinkTestMb, Limited(10)), "");
  EXPECT_EQ(VideoShrink::Missed(12 * kShrinkTestMb, plain), "");
  EXPECT_EQ(VideoShrink::Exported("talk.mp4", 5 * kShrinkTestMb, Limited(4.25, ShrinkResolution::P480)),
            "Exported talk.mp4: 5.0 MB. It could not fit under 4.25 MB at 480p: it came out at 5.0 MB.");
  EXPECT_EQ(VideoShrink::Exported("talk.mp4", 5 * kShrinkTestMb, plain), "Exported talk.mp4: 5.0 MB.");
}

TEST(VideoShrinkTest, RefusedArgumentsNameTheirParameter) {
  const auto parameterOf = [](const auto& call) -> std::string {
    try {
      call();
    } catch (const ArgumentError& error) {
      return error.Parameter() + ": " + error.Message();
    }
    return "accepted";
  };
  const std::string outOfRange = ArgumentOutOfRangeError::kDefaultMessage;
  EXPECT_EQ(parameterOf([] { VideoShrink::Size(0, 10, ShrinkResolution::P720); }), "width: " + outOfRange);
  EXPECT_EQ(parameterOf([] { VideoShrink::Size(10, 0, ShrinkResolution::P720); }), "height: " + outOfRange);
  EXPECT_EQ(parameterOf([] { VideoShrink::Size(10, 10, ShrinkResolution(9)); }),
            "resolution: Unknown shrink resolution.");
  EXPECT_EQ(parameterOf([] { VideoShrink::QualityBitrate(ShrinkQuality(7), 10, 10, 30); }),
            "quality: Unknown shrink quality.");
  EXPECT_EQ(parameterOf([] { VideoShrink::FitBitrate(0, ShrinkSeconds(1), false); }), "megabytes: " + outOfRange);
  EXPECT_EQ(parameterOf([] { VideoShrink::FitBitrate(NAN, ShrinkSeconds(1), false); }), "megabytes: " + outOfRange);
  EXPECT_EQ(parameterOf([] { VideoShrink::FitBitrate(10, TimeSpan(0), false); }), "duration: " + outOfRange);
  EXPECT_EQ(parameterOf([] { VideoShrink::Plan(Limited(10), 1920, 1080, 30, TimeSpan(0), false, std::nullopt); }),
            "duration: " + outOfRange);
}

}  // namespace
}  // namespace pelmorant
