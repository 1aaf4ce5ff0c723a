#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "model/core/EnumMembers.h"
#include "model/core/PixelSize.h"
#include "model/core/Task.h"
#include "model/core/ValueRecord.h"
#include "model/edit/ShrinkPlan.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

// The target length of the picture's shorter side (none for Original).
enum class ShrinkResolution : std::int32_t { Original = 0, P1080 = 1, P720 = 2, P480 = 3 };
enum class ShrinkQuality : std::int32_t { High = 0, Medium = 1, Small = 2 };

template <>
struct EnumMembers<ShrinkResolution> {
  static constexpr std::pair<ShrinkResolution, std::string_view> All[] = {{ShrinkResolution::Original, "Original"},
                                                                          {ShrinkResolution::P1080, "P1080"},
                                                                          {ShrinkResolution::P720, "P720"},
                                                                          {ShrinkResolution::P480, "P480"}};
};

template <>
struct EnumMembers<ShrinkQuality> {
  static constexpr std::pair<ShrinkQuality, std::string_view> All[] = {
      {ShrinkQuality::High, "High"}, {ShrinkQuality::Medium, "Medium"}, {ShrinkQuality::Small, "Small"}};
};

// The user's choice for a smaller copy: a resolution, a quality, and a size limit in mebibytes
// (present only when the user's limit is above zero).
struct ShrinkOptions {
  ShrinkResolution Resolution = ShrinkResolution::Original;
  ShrinkQuality Quality = ShrinkQuality::Medium;
  std::optional<double> Megabytes;

  static constexpr std::string_view kRecordName = "ShrinkOptions";
  static constexpr std::string_view kMemberNames[] = {"Resolution", "Quality", "Megabytes"};
  auto Members() const { return std::tie(Resolution, Quality, Megabytes); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const ShrinkOptions& a, const ShrinkOptions& b) { return RecordEquals(a, b); }
};

// Turns a shrink choice into a plan (output size and video bit rate), retries once when a size
// limit was missed, names the output file and words the outcome. 1 MB is 1,048,576 bytes.
namespace VideoShrink {

inline constexpr std::uint32_t kLeastBitrate = 100'000;

// The output size: the shorter side brought down to the resolution's target (never enlarged),
// both sides through Even. ArgumentOutOfRangeError for a side below 1 or an unknown resolution
// ("Unknown shrink resolution.", "resolution").
PixelSize Size(std::int32_t width, std::int32_t height, ShrinkResolution resolution);

// Half of `scaled` rounded halves away from zero, times 2, at most `side` rounded down to even;
// 2 when that leaves nothing.
std::int32_t Even(double scaled, std::int32_t side);

// The quality's rate for 1920 x 1080 (High 5 Mbit/s, Medium 2.5, Small 1.2) scaled by the pixel
// count, 1.5 times that above 30 frames a second; rounded, at least 1. An unknown quality is an
// ArgumentOutOfRangeError ("Unknown shrink quality.", "quality").
std::uint32_t QualityBitrate(ShrinkQuality quality, std::int32_t width, std::int32_t height, double framesPerSecond);

// The video rate that fits `megabytes` over `duration`: the budget less 2 % and the 15 % a
// container and rate control add, less the 128 kbit/s sound track; rounded, at least 100,000.
// ArgumentOutOfRangeError for megabytes or duration not above 0.
std::uint32_t FitBitrate(double megabytes, TimeSpan duration, bool hasSound);

// Size and bit rate: the size limit's rate when one is set, else the quality's for the planned
// size; never above the source's own average rate when its size is given (at least 100,000).
ShrinkPlan Plan(const ShrinkOptions& options, std::int32_t width, std::int32_t height, double framesPerSecond,
                TimeSpan duration, bool hasSound, std::optional<std::int64_t> sourceBytes);

// The lower rate for a second run when a size limit was set and missed by `outputBytes`
// (limit / outputBytes x the rate used x 0.85, at least 100,000); none when no limit is set, the
// output fits, or the rate used was 100,000 or less.
std::optional<std::uint32_t> RetryBitrate(const ShrinkOptions& options, std::uint32_t videoBitrate,
                                          std::int64_t outputBytes);

// Runs `encode(plan)`, which writes the file at `path`; when the file missed the size limit, runs
// it once more at the retry rate with the same size. Never a third run.
Task<void> EncodeAsync(ShrinkOptions options, ShrinkPlan plan, std::filesystem::path path,
                       std::function<Task<void>(ShrinkPlan)> encode);

// In `path`'s folder, stem + suffix + ".mp4", then stem + suffix + "-2.mp4", "-3" and upward:
// the first for which `exists` is false.
std::filesystem::path OutputPath(const std::filesystem::path& path,
                                 const std::function<bool(const std::filesystem::path&)>& exists,
                                 std::string_view suffix);

// bytes in MB with one decimal + " MB".
std::string Mb(std::int64_t bytes);
// The sentence for a size limit that `bytes` missed, else "".
std::string Missed(std::int64_t bytes, const ShrinkOptions& options);
// What a shrink of a file to `name` saved, then Missed.
std::string Outcome(std::string_view name, std::int64_t originalBytes, std::int64_t newBytes,
                    const ShrinkOptions& options);
// "Exported " + name + ": " + Mb(bytes) + "." then Missed.
std::string Exported(std::string_view name, std::int64_t bytes, const ShrinkOptions& options);

}  // namespace VideoShrink

}  // namespace pelmorant
