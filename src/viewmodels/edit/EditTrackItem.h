#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/core/ValueRecord.h"
#include "model/edit/EditKinds.h"
#include "viewmodels/edit/EditSegmentItem.h"

namespace pelmorant {

class BindMemberList;

// A row of the video editor's timeline.
struct EditTrackItem {
  std::string Id;
  // Decides the row's height.
  TrackKind Kind = TrackKind::Video;
  // The row's display name.
  std::string Name;
  // The row's segments; compared by identity.
  std::shared_ptr<const std::vector<EditSegmentItem>> Segments;
  bool Muted = false;

  static const BindMemberList& BindableMembers();

  static constexpr std::string_view kRecordName = "EditTrackItem";
  static constexpr std::string_view kMemberNames[] = {"Id", "Kind", "Name", "Segments", "Muted"};
  auto Members() const { return std::tie(Id, Kind, Name, Segments, Muted); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const EditTrackItem& a, const EditTrackItem& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
