#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "model/core/EnumMembers.h"
#include "model/core/ValueRecord.h"
#include "model/json/JsonRecordFwd.h"

namespace pelmorant {

enum class AppearanceStyle : std::int32_t { Solid = 0, Glass = 1, Frost = 2 };
enum class AppearanceMode : std::int32_t { System = 0, Light = 1, Dark = 2 };

template <>
struct EnumMembers<AppearanceStyle> {
  static constexpr std::pair<AppearanceStyle, std::string_view> All[] = {
      {AppearanceStyle::Solid, "Solid"}, {AppearanceStyle::Glass, "Glass"}, {AppearanceStyle::Frost, "Frost"}};
};

template <>
struct EnumMembers<AppearanceMode> {
  static constexpr std::pair<AppearanceMode, std::string_view> All[] = {
      {AppearanceMode::System, "System"}, {AppearanceMode::Light, "Light"}, {AppearanceMode::Dark, "Dark"}};
};

// The skin of the application's windows ("appearance" in "app.json").
struct AppearanceSettings {
  AppearanceStyle Style = AppearanceStyle::Solid;
  AppearanceMode Mode = AppearanceMode::System;

  // A Style or Mode that names no member becomes Solid or System.
  AppearanceSettings Valid() const;

  static constexpr std::string_view kRecordName = "AppearanceSettings";
  static constexpr std::string_view kMemberNames[] = {"Style", "Mode"};
  auto Members() const { return std::tie(Style, Mode); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const AppearanceSettings& a, const AppearanceSettings& b) { return RecordEquals(a, b); }
};

const JsonRecord<AppearanceSettings>& DescribeJson(JsonTag<AppearanceSettings>);

}  // namespace pelmorant
