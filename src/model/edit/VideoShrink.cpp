/*
 * Plans the size and bitrate of a smaller video, runs the encoding and words the result. Plan
 * settles the size first and then the rate, either from a megabyte limit or from a quality level,
 * and caps it by the rate of the source when that is known. EncodeAsync encodes with the plan,
 * measures the file and encodes once more at a lower rate if it missed the limit. The text
 * functions judge the limit by the same megabyte as the planning, so message and retry agree on
 * what is too large.
 */
#include "model/edit/VideoShrink.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "model/core/ArgumentError.h"
#include "model/core/Rounding.h"
#include "model/time/Ticks.h"

namespace pelmorant::VideoShrink {
namespace {

// A megabyte is 1024 times 1024 bytes here, both in limits and in texts.
constexpr double kShrinkBytesPerMb = 1'048'576.0;
constexpr double kShrinkFullHdPixels = 1920.0 * 1080.0;
constexpr double kShrinkSoundBitrate = 128'000.0;

double Seconds(TimeSpan duration) { return double(duration.count()) / double(kTicksPerSecond); }

// A rounded rate held to at least 100,000 and within the unsigned 32-bit range.
std::uint32_t RoundedRate(double rate) {
  return SaturatingCast<std::uint32_t>(std::max(RoundHalfEven(rate), double(kLeastBitrate)));
}

std::string ResolutionText(ShrinkResolution resolution) {
  if (resolution == ShrinkResolution::Original) return "the original size";
  // The leading letter of the name moves to the end as a small p: P720 reads as 720p. A value
  // without a name reads as ?p.
  const std::string_view name = EnumName(resolution).value_or("P?");
  return std::string(name.substr(1)) + "p";
}

// A number with at most two decimals and no trailing zeros.
std::string TwoDecimalsAtMost(double value) {
  std::string text = fmt::format("{:.2f}", RoundHalfEven(value * 100.0) / 100.0);
  // The text has two decimals at this point, so the point shields the zeros of the whole number:
  // 100.00 becomes 100, and 2.50 becomes 2.5.
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

PixelSize Size(std::int32_t width, std::int32_t height, ShrinkResolution resolution) {
  if (width < 1) throw ArgumentOutOfRangeError("width");
  if (height < 1) throw ArgumentOutOfRangeError("height");
  double target = 0;
  switch (resolution) {
    case ShrinkResolution::Original:
      break;
    case ShrinkResolution::P1080:
      target = 1080;
      break;
    case ShrinkResolution::P720:
      target = 720;
      break;
    case ShrinkResolution::P480:
      target = 480;
      break;
    default:
      throw ArgumentOutOfRangeError("resolution", "Unknown shrink resolution.");
  }
  // The target applies to the shorter side, so upright videos work alike: at P720, 3840x2160
  // becomes 1280x720 and 1080x1920 becomes 720x1280. Original leaves a scale of 0, which the next
  // line sets to 1; that line also prevents enlarging.
  double scale = target / double(std::min(width, height));
  if (resolution == ShrinkResolution::Original || scale > 1.0) scale = 1.0;
  return PixelSize{Even(scale * width, width), Even(scale * height, height)};
}

std::int32_t Even(double scaled, std::int32_t side) {
  // Halving, rounding and doubling gives the nearest even number: 853.33 becomes 854.
  const std::int32_t even = SaturatingCast<std::int32_t>(RoundHalfAway(scaled / 2.0) * 2.0);
  // An odd side is limited to the even number below it, so the result does not exceed the source,
  // except that 2 is the least returned, even for a side of 1.
  const std::int32_t limited = std::min(even, side - side % 2);
  return limited <= 0 ? 2 : limited;
}

std::uint32_t QualityBitrate(ShrinkQuality quality, std::int32_t width, std::int32_t height, double framesPerSecond) {
  double base = 0;
  switch (quality) {
    case ShrinkQuality::High:
      base = 5'000'000;
      break;
    case ShrinkQuality::Medium:
      base = 2'500'000;
      break;
    case ShrinkQuality::Small:
      base = 1'200'000;
      break;
    default:
      throw ArgumentOutOfRangeError("quality", "Unknown shrink quality.");
  }
  // The base rates apply to 1920x1080 and scale with the pixel count. Medium at 1280x720 and 60
  // frames per second gives 2,500,000 * 0.444 * 1.5, about 1,666,667.
  const double rate =
      base * (double(width) * double(height) / kShrinkFullHdPixels) * (framesPerSecond > 30 ? 1.5 : 1.0);
  // The floor is 1 here, not kLeastBitrate as in RoundedRate.
  return SaturatingCast<std::uint32_t>(std::max(RoundHalfEven(rate), 1.0));
}

std::uint32_t FitBitrate(double megabytes, TimeSpan duration, bool hasSound) {
  if (!(megabytes > 0)) throw ArgumentOutOfRangeError("megabytes");
  if (duration.count() <= 0) throw ArgumentOutOfRangeError("duration");
  const double budget = megabytes * kShrinkBytesPerMb * 8.0 / Seconds(duration);
  // Part of the budget is held back before the sound's share comes off. For 10 MB over 60 s with
  // sound, 1,398,101 bits per second shrink to about 1,063,000 for the picture. A limit too small
  // for the sound goes negative and is raised to the least rate.
  return RoundedRate(budget * 0.98 / 1.15 - (hasSound ? kShrinkSoundBitrate : 0.0));
}

ShrinkPlan Plan(const ShrinkOptions& options, std::int32_t width, std::int32_t height, double framesPerSecond,
                TimeSpan duration, bool hasSound, std::optional<std::int64_t> sourceBytes) {
  const PixelSize size = Size(width, height, options.Resolution);
  // A megabyte limit takes precedence over the quality. The quality rate uses the shrunken size,
  // so Size has to run first.
  std::uint32_t rate = options.Megabytes ? FitBitrate(*options.Megabytes, duration, hasSound)
                                         : QualityBitrate(options.Quality, size.Width, size.Height, framesPerSecond);
  if (sourceBytes && duration.count() > 0) {
    // The cap is the average rate of the whole source file, sound included. If it lies below the
    // least rate, RoundedRate still raises the result to that.
    const double cap = RoundHalfEven(double(*sourceBytes) * 8.0 / Seconds(duration));
    rate = RoundedRate(std::min(double(rate), cap));
  }
  return ShrinkPlan{size.Width, size.Height, rate};
}

std::optional<std::uint32_t> RetryBitrate(const ShrinkOptions& options, std::uint32_t videoBitrate,
                                          std::int64_t outputBytes) {
  if (!options.Megabytes) return std::nullopt;
  const double limit = *options.Megabytes * kShrinkBytesPerMb;
  // No retry when the file fits, or when the rate is already at the minimum and cannot go lower.
  if (limit >= double(outputBytes) || videoBitrate <= kLeastBitrate) return std::nullopt;
  // The rate drops by the overshoot and then by a further margin. With a limit of 10 MB and a file
  // of 12.5 MB, 1,000,000 becomes 1,000,000 * 0.8 * 0.85 = 680,000.
  return RoundedRate(limit / double(outputBytes) * double(videoBitrate) * 0.85);
}

// The parameters are taken by value so that the coroutine keeps its own copies while it is
// suspended.
Task<void> EncodeAsync(ShrinkOptions options, ShrinkPlan plan, std::filesystem::path path,
                       std::function<Task<void>(ShrinkPlan)> encode) {
  // Named tasks: g++ 12 may destroy temporaries of a co_await twice.
  Task<void> first = encode(plan);
  co_await std::move(first);
  // The size means something only once the first encoding is done. If there is no file at the
  // path, file_size throws.
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
  // There is one retry at most, and its size is not checked here; Missed can report a file that is
  // still too large.
  if (const std::optional<std::uint32_t> retry = RetryBitrate(options, plan.VideoBitrate, bytes)) {
    plan.VideoBitrate = *retry;
    Task<void> second = encode(plan);
    co_await std::move(second);
  }
}

std::filesystem::path OutputPath(const std::filesystem::path& path,
                                 const std::function<bool(const std::filesystem::path&)>& exists,
                                 std::string_view suffix) {
  const std::filesystem::path folder = path.parent_path();
  const std::string stem = path.stem().string() + std::string(suffix);
  // The ending is always .mp4, whatever the source had. With suffix -small, clip.mov gives
  // clip-small.mp4, then clip-small-2.mp4 and so on until exists says no.
  std::filesystem::path candidate = folder / (stem + ".mp4");
  for (int n = 2; exists(candidate); ++n) candidate = folder / (stem + "-" + std::to_string(n) + ".mp4");
  return candidate;
}

std::string Mb(std::int64_t bytes) {
  return fmt::format("{:.1f} MB", RoundHalfEven(double(bytes) / kShrinkBytesPerMb * 10.0) / 10.0);
}

std::string Missed(std::int64_t bytes, const ShrinkOptions& options) {
  // Empty when there was no limit or it was met, so callers can append the result unconditionally;
  // the text otherwise starts with a space for that reason.
  if (!options.Megabytes || double(bytes) <= *options.Megabytes * kShrinkBytesPerMb) return "";
  return " It could not fit under " + TwoDecimalsAtMost(*options.Megabytes) + " MB at " +
         ResolutionText(options.Resolution) + ": it came out at " + Mb(bytes) + ".";
}

std::string Outcome(std::string_view name, std::int64_t originalBytes, std::int64_t newBytes,
                    const ShrinkOptions& options) {
  std::string text;
  if (newBytes < originalBytes) {
    // Reached only when the new size is below the original, so the divisor is above zero for any
    // real file size. From 200 MB to 50 MB the saving is 75 percent.
    const double saving = RoundHalfEven(double(originalBytes - newBytes) / double(originalBytes) * 100.0);
    text = fmt::format("{} is {}, {} smaller ({}%).", name, Mb(newBytes), Mb(originalBytes - newBytes), saving);
  } else {
    text = fmt::format("{} is {}, no smaller than the original ({}).", name, Mb(newBytes), Mb(originalBytes));
  }
  return text + Missed(newBytes, options);
}

std::string Exported(std::string_view name, std::int64_t bytes, const ShrinkOptions& options) {
  return fmt::format("Exported {}: {}.", name, Mb(bytes)) + Missed(bytes, options);
}

}  // namespace pelmorant::VideoShrink
