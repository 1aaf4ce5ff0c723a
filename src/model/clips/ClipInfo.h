#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/json/JsonRecordFwd.h"
#include "model/time/DateTimeOffset.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

// One Stand-In clip of the Clip Library. Compared member by member; Created as an instant.
struct ClipInfo {
  // 12 lower-case hexadecimal characters, unique in the library.
  std::string Id;
  // The user's name; not blank, unique in the library ignoring case.
  std::string Name;
  // The plain name of the clip's video file in the library folder.
  std::string FileName;
  DateTimeOffset Created;
  // Decoded frames, when known; never negative.
  std::optional<std::int32_t> FrameCount;

  // FrameCount / 30 seconds, truncated to 100-ns ticks; absent without a frame count.
  std::optional<TimeSpan> Duration() const;

  // "ClipInfo { Id = ..., Name = ..., FileName = ..., Created = ..., FrameCount = ..., Duration = ... }", for logs.
  std::string ToString() const;

  friend bool operator==(const ClipInfo&, const ClipInfo&) = default;
};

const JsonRecord<ClipInfo>& DescribeJson(JsonTag<ClipInfo>);

}  // namespace pelmorant
