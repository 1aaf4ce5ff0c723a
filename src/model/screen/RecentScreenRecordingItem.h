#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"

namespace pelmorant {

class BindMemberList;

// One recent recording in the Recording panel.
struct RecentScreenRecordingItem {
  // The full path and the file name.
  std::string Path;
  std::string Name;
  std::string DateText;
  std::string SizeText;

  // "Name, DateText, SizeText".
  std::string AccessibleName() const { return Name + ", " + DateText + ", " + SizeText; }
  // "DateText · SizeText".
  std::string DetailText() const { return DateText + " \u00B7 " + SizeText; }

  static const BindMemberList& BindableMembers();

  static constexpr std::string_view kRecordName = "RecentScreenRecordingItem";
  static constexpr std::string_view kMemberNames[] = {"Path", "Name", "DateText", "SizeText"};
  auto Members() const { return std::tie(Path, Name, DateText, SizeText); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const RecentScreenRecordingItem& a, const RecentScreenRecordingItem& b) {
    return RecordEquals(a, b);
  }
};

}  // namespace pelmorant
