#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "model/core/BindValue.h"
#include "model/core/ValueRecord.h"
#include "model/edit/EditKinds.h"

namespace pelmorant {

class BindMemberList;

// A row of the video editor's footage list.
struct EditFootageItem {
  std::string Id;
  std::string Name;
  std::string Path;
  FootageKind Kind = FootageKind::Video;
  // The length as the list shows it.
  std::string LengthText;
  // The file is not where the project says.
  bool IsMissing = false;
  // Encoded picture bytes of the thumbnail; compared by identity.
  BindBytes Thumbnail;

  // "Name, missing", or "Name, video|sound, LengthText".
  std::string AccessibleName() const {
    if (IsMissing) return Name + ", missing";
    return Name + (Kind == FootageKind::Sound ? ", sound, " : ", video, ") + LengthText;
  }

  static const BindMemberList& BindableMembers();

  static constexpr std::string_view kRecordName = "EditFootageItem";
  static constexpr std::string_view kMemberNames[] = {"Id",         "Name",      "Path",     "Kind",
                                                      "LengthText", "IsMissing", "Thumbnail"};
  auto Members() const { return std::tie(Id, Name, Path, Kind, LengthText, IsMissing, Thumbnail); }
  static constexpr std::string_view kComputedNames[] = {"AccessibleName"};
  auto Computed() const { return std::make_tuple(AccessibleName()); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const EditFootageItem& a, const EditFootageItem& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
