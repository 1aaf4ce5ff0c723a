#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/core/ValueRecord.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

// One block that a drop, move or trim would produce.
struct EditDropPlace {
  // The track it would land on; none for a new track.
  std::optional<std::string> TrackId;
  TimeSpan Start{};
  TimeSpan Length{};

  static constexpr std::string_view kRecordName = "EditDropPlace";
  static constexpr std::string_view kMemberNames[] = {"TrackId", "Start", "Length"};
  auto Members() const { return std::tie(TrackId, Start, Length); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const EditDropPlace& a, const EditDropPlace& b) { return RecordEquals(a, b); }
};

// The answer to a drag over the timeline.
struct EditDropTarget {
  // The operation would succeed.
  bool Allowed = false;
  // The start the operation would use after snapping and clamping.
  TimeSpan Start{};
  // The blocks to preview (several when linked segments move together); compared by identity.
  std::shared_ptr<const std::vector<EditDropPlace>> Places;

  static constexpr std::string_view kRecordName = "EditDropTarget";
  static constexpr std::string_view kMemberNames[] = {"Allowed", "Start", "Places"};
  auto Members() const { return std::tie(Allowed, Start, Places); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const EditDropTarget& a, const EditDropTarget& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
