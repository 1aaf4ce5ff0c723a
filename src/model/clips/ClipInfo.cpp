#include "model/clips/ClipInfo.h"

#include <fmt/format.h>

#include "model/json/JsonRecord.h"
#include "model/time/Ticks.h"

namespace pelmorant {

std::optional<TimeSpan> ClipInfo::Duration() const {
  if (!FrameCount) return std::nullopt;
  return TimeSpan(std::int64_t{*FrameCount} * kTicksPerSecond / 30);
}

std::string ClipInfo::ToString() const {
  const auto duration = Duration();
  return fmt::format("ClipInfo {{ Id = {}, Name = {}, FileName = {}, Created = {}, FrameCount = {}, Duration = {} }}",
                     Id, Name, FileName, FormatIso8601(Created), FrameCount ? std::to_string(*FrameCount) : "",
                     duration ? FormatTimeSpan(*duration) : "");
}

const JsonRecord<ClipInfo>& DescribeJson(JsonTag<ClipInfo>) {
  static const auto record = JsonRecord<ClipInfo>()
                                 .Member("id", &ClipInfo::Id)
                                 .Member("name", &ClipInfo::Name)
                                 .Member("fileName", &ClipInfo::FileName)
                                 .Member("created", &ClipInfo::Created)
                                 .Member("frameCount", &ClipInfo::FrameCount)
                                 .Computed("duration", &ClipInfo::Duration);
  return record;
}

}  // namespace pelmorant
