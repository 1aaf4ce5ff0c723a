#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"
#include "model/edit/EditKinds.h"

namespace pelmorant {

class BindMemberList;

// Where a track row lies on the timeline as last drawn, with what its header's buttons show: the
// rows of the list the timeline's buttons follow, keyed by track id.
struct EditTimelineRowPlace {
  std::string Id;
  std::string Name;
  TrackKind Kind = TrackKind::Video;
  bool Muted = false;
  double Top = 0;
  double Height = 0;

  // The buttons' top: centred on the row.
  double ButtonTop() const;
  // The name without its spaces, for the buttons' object names ("EditMuteVideo1").
  std::string CompactName() const;
  // "Mute Video 1", and for a video track " (its Linked sound)" after it.
  std::string MuteToolTip() const;

  static const BindMemberList& BindableMembers();

  static constexpr std::string_view kRecordName = "EditTimelineRowPlace";
  static constexpr std::string_view kMemberNames[] = {"Id", "Name", "Kind", "Muted", "Top", "Height"};
  auto Members() const { return std::tie(Id, Name, Kind, Muted, Top, Height); }
  static constexpr std::string_view kComputedNames[] = {"ButtonTop", "CompactName", "MuteToolTip"};
  auto Computed() const { return std::make_tuple(ButtonTop(), CompactName(), MuteToolTip()); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const EditTimelineRowPlace& a, const EditTimelineRowPlace& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
