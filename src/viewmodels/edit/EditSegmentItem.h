#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "model/core/BindValue.h"
#include "model/core/ValueRecord.h"
#include "model/edit/TimeSums.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

// A block on the video editor's timeline.
struct EditSegmentItem {
  std::string Id;
  std::string FootageId;
  // The display name of its row.
  std::string TrackName;
  // The file name of its footage.
  std::string Name;
  TimeSpan Start{};
  TimeSpan Length{};
  bool IsLinked = false;
  bool IsSelected = false;
  // Encoded picture bytes; compared by identity.
  BindBytes Thumbnail;
  // A detected silence.
  bool IsSilence = false;

  TimeSpan End() const { return SaturatingTimeSum(Start, Length); }
  // "Intro, Video 1, starts at 0:12.3, 0:05.0 long", then ", Linked", ", silence" and
  // ", selected" as the flags say.
  std::string AccessibleName() const;

  static constexpr std::string_view kRecordName = "EditSegmentItem";
  static constexpr std::string_view kMemberNames[] = {"Id",     "FootageId", "TrackName",  "Name",      "Start",
                                                      "Length", "IsLinked",  "IsSelected", "Thumbnail", "IsSilence"};
  auto Members() const {
    return std::tie(Id, FootageId, TrackName, Name, Start, Length, IsLinked, IsSelected, Thumbnail, IsSilence);
  }
  static constexpr std::string_view kComputedNames[] = {"End", "AccessibleName"};
  auto Computed() const { return std::make_tuple(End(), AccessibleName()); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const EditSegmentItem& a, const EditSegmentItem& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
