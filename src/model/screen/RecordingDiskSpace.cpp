#include "model/screen/RecordingDiskSpace.h"

#include <algorithm>

#include <fmt/format.h>

namespace pelmorant {

namespace {

constexpr std::int64_t kGibibyte = std::int64_t{1} << 30;
constexpr std::int64_t kMebibyte = std::int64_t{1} << 20;

}  // namespace

std::optional<std::string> RecordingDiskSpace::RefuseStart(std::int64_t freeBytes, const std::string& volume) {
  if (freeBytes >= kGibibyte) return std::nullopt;
  return "Not enough disk space to record: " + Format(freeBytes) + " free on " + volume + ", at least 1 GB needed.";
}

std::string RecordingDiskSpace::RunningLow(std::int64_t freeBytes, const std::string& volume) {
  return "Disk space is running low: " + Format(freeBytes) + " free on " + volume + ". The recording was stopped and saved.";
}

std::string RecordingDiskSpace::Format(std::int64_t bytes) {
  bytes = std::max<std::int64_t>(bytes, 0);
  if (bytes < kGibibyte) return std::to_string(bytes / kMebibyte) + " MB";
  // Tenths of a gibibyte, truncated; in integers, so no rounding of a product creeps in (and
  // bytes x 10 cannot overflow: tenths are bytes / 2^30 x 10 plus the remainder's tenths).
  const std::int64_t tenths = bytes / kGibibyte * 10 + bytes % kGibibyte * 10 / kGibibyte;
  return fmt::format("{}.{} GB", tenths / 10, tenths % 10);
}

}  // namespace pelmorant
