#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelmorant {

// The disk-space rules of recording and their messages.
struct RecordingDiskSpace {
  // The refusal when `freeBytes` is 1 GiB or less, else none.
  static std::optional<std::string> RefuseStart(std::int64_t freeBytes, const std::string& volume);
  // The message of a recording stopped for lack of space.
  static std::string RunningLow(std::int64_t freeBytes, const std::string& volume);
  // "1.5 GB" (one decimal, truncated) from 1 GiB on, else whole "MB"; negative counts as 0.
  static std::string Format(std::int64_t bytes);
};

}  // namespace pelmorant
