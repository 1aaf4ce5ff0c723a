#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"
#include "model/json/JsonRecordFwd.h"

namespace pelmorant {

// One camera control the user changed, kept per camera under the control's name. The original
// value and mode are the camera's before the user first changed the control; resetting the
// camera settings puts them back.
struct CameraSettingChoice {
  double Value = 0;
  bool Auto = false;
  double OriginalValue = 0;
  bool OriginalAuto = false;

  static constexpr std::string_view kRecordName = "CameraSettingChoice";
  static constexpr std::string_view kMemberNames[] = {"Value", "Auto", "OriginalValue", "OriginalAuto"};
  auto Members() const { return std::tie(Value, Auto, OriginalValue, OriginalAuto); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const CameraSettingChoice& a, const CameraSettingChoice& b) { return RecordEquals(a, b); }
};

const JsonRecord<CameraSettingChoice>& DescribeJson(JsonTag<CameraSettingChoice>);

}  // namespace pelmorant
