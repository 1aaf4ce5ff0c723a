#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "model/core/EnumMembers.h"

namespace pelmorant {

// The actions that can be started from any application with a key combination. Their member
// names are the keys of the stored hotkeys. The actions from Switch on are fixed; ColorWheel and
// SizeWheel are wheel holds, FadingDraw a plain hold.
enum class HotkeyAction : std::int32_t {
  RecordScreen = 0,
  Draw = 1,
  FadingDraw = 2,
  Whiteboard = 3,
  ClickWave = 4,
  WriteText = 5,
  Fade = 6,
  ColorWheel = 7,
  SizeWheel = 8,
  CaptureText = 9,
  Snapshot = 10,
  StopMarkup = 11,
  NextText = 12,
  Text1 = 13,
  Text2 = 14,
  Text3 = 15,
  Text4 = 16,
  Text5 = 17,
  Text6 = 18,
  Text7 = 19,
  Text8 = 20,
  Text9 = 21,
  Text10 = 22,
  RewriteText = 23,
  Switch = 24,
  Pet1 = 25,
  Pet2 = 26,
  Pet3 = 27,
  Pet4 = 28,
};

inline constexpr std::int32_t kHotkeyActionCount = 29;
// Actions below this one can be changed or set to no hotkey.
inline constexpr HotkeyAction kFirstFixedHotkeyAction = HotkeyAction::Switch;

template <>
struct EnumMembers<HotkeyAction> {
  using A = HotkeyAction;
  static constexpr std::pair<HotkeyAction, std::string_view> All[] = {
      {A::RecordScreen, "RecordScreen"}, {A::Draw, "Draw"},
      {A::FadingDraw, "FadingDraw"},     {A::Whiteboard, "Whiteboard"},
      {A::ClickWave, "ClickWave"},       {A::WriteText, "WriteText"},
      {A::Fade, "Fade"},                 {A::ColorWheel, "ColorWheel"},
      {A::SizeWheel, "SizeWheel"},       {A::CaptureText, "CaptureText"},
      {A::Snapshot, "Snapshot"},         {A::StopMarkup, "StopMarkup"},
      {A::NextText, "NextText"},         {A::Text1, "Text1"},
      {A::Text2, "Text2"},               {A::Text3, "Text3"},
      {A::Text4, "Text4"},               {A::Text5, "Text5"},
      {A::Text6, "Text6"},               {A::Text7, "Text7"},
      {A::Text8, "Text8"},               {A::Text9, "Text9"},
      {A::Text10, "Text10"},             {A::RewriteText, "RewriteText"},
      {A::Switch, "Switch"},             {A::Pet1, "Pet1"},
      {A::Pet2, "Pet2"},                 {A::Pet3, "Pet3"},
      {A::Pet4, "Pet4"}};
};

}  // namespace pelmorant
