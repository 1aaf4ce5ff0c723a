#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "model/core/EnumMembers.h"

namespace pelmorant {

// How well a feature runs on this computer.
enum class Support : std::int32_t { Yes = 0, Limited = 1, No = 2 };

template <>
struct EnumMembers<Support> {
  static constexpr std::pair<Support, std::string_view> All[] = {
      {Support::Yes, "Yes"}, {Support::Limited, "Limited"}, {Support::No, "No"}};
};

// What the system check measured: memory, free space and the bytes each model still needs.
struct SystemFacts {
  // The physical memory, or the lower limit set for the process.
  std::int64_t MemoryBytes = 0;
  // Free space where the models go; none when it could not be read.
  std::optional<std::int64_t> FreeDiskBytes;
  std::int64_t BackgroundModelBytes = 0;
  std::int64_t AreaModelBytes = 0;
  std::int64_t FastTextBytes = 0;
  std::int64_t BetterTextBytes = 0;
  std::int64_t TextRuntimeBytes = 0;

  friend bool operator==(const SystemFacts&, const SystemFacts&) = default;
};

// One row's verdict as a check makes it.
struct SystemVerdict {
  std::string Feature;
  Support Level = Support::Yes;
  std::string Note;
  // Left out of the start-up notice.
  bool IsOptional = false;

  friend bool operator==(const SystemVerdict&, const SystemVerdict&) = default;
};

}  // namespace pelmorant
