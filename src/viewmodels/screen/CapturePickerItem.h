/*
 * Carries one picker row as a plain value: the candidate it stands for plus the texts shown and
 * read out for it. The view model builds rows and finds them again by comparing whole values.
 */
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"
#include "model/screen/CaptureCandidate.h"

namespace pelmorant {

// One row of the capture picker.
struct CapturePickerItem {
  CaptureCandidate Candidate;
  std::string Name;
  std::string Detail;
  std::string AccessibleName;

  static constexpr std::string_view kRecordName = "CapturePickerItem";
  // Same four fields in the same order as the tie below; a new field has to go into both.
  static constexpr std::string_view kMemberNames[] = {"Candidate", "Name", "Detail", "AccessibleName"};
  auto Members() const { return std::tie(Candidate, Name, Detail, AccessibleName); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const CapturePickerItem& a, const CapturePickerItem& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
