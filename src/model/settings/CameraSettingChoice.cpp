#include "model/settings/CameraSettingChoice.h"

#include "model/json/JsonRecord.h"

namespace pelmorant {

const JsonRecord<CameraSettingChoice>& DescribeJson(JsonTag<CameraSettingChoice>) {
  static const auto record = JsonRecord<CameraSettingChoice>()
                                 .Member("value", &CameraSettingChoice::Value)
                                 .Member("auto", &CameraSettingChoice::Auto)
                                 .Member("originalValue", &CameraSettingChoice::OriginalValue)
                                 .Member("originalAuto", &CameraSettingChoice::OriginalAuto);
  return record;
}

}  // namespace pelmorant
