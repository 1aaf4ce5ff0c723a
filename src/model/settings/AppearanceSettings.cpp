#include "model/settings/AppearanceSettings.h"

#include "model/json/JsonRecord.h"

namespace pelmorant {

AppearanceSettings AppearanceSettings::Valid() const {
  return {IsEnumMember(Style) ? Style : AppearanceStyle::Solid, IsEnumMember(Mode) ? Mode : AppearanceMode::System};
}

const JsonRecord<AppearanceSettings>& DescribeJson(JsonTag<AppearanceSettings>) {
  static const auto record =
      JsonRecord<AppearanceSettings>().Member("style", &AppearanceSettings::Style).Member("mode", &AppearanceSettings::Mode);
  return record;
}

}  // namespace pelmorant
