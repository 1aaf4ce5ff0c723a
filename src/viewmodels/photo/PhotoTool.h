/*
 * Defines the photo canvas tools, their names as text and the record behind a tool button. The
 * name table has the form that lookups such as PhotoViewModel::EnumOr walk, and the record's
 * equality and text both go through the shared record helpers.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "model/core/EnumMembers.h"
#include "model/core/ValueRecord.h"

namespace pelmorant {

// What a press on the photo canvas does.
enum class PhotoTool : std::int32_t {
  None = 0,
  RemoveArea = 1,
  Blur = 2,
  Number = 3,
  Callout = 4,
  Text = 5,
  Pen = 6,
  Highlighter = 7,
  Arrow = 8,
  Rectangle = 9,
  Ellipse = 10,
  Eraser = 11
};

// A new tool needs an entry here as well, or code that walks All will not find it.
template <>
struct EnumMembers<PhotoTool> {
  static constexpr std::pair<PhotoTool, std::string_view> All[] = {
      {PhotoTool::None, "None"},       {PhotoTool::RemoveArea, "RemoveArea"},
      {PhotoTool::Blur, "Blur"},       {PhotoTool::Number, "Number"},
      {PhotoTool::Callout, "Callout"}, {PhotoTool::Text, "Text"},
      {PhotoTool::Pen, "Pen"},         {PhotoTool::Highlighter, "Highlighter"},
      {PhotoTool::Arrow, "Arrow"},     {PhotoTool::Rectangle, "Rectangle"},
      {PhotoTool::Ellipse, "Ellipse"}, {PhotoTool::Eraser, "Eraser"}};
};

// One tool button of the options panel: its tool, caption and key.
struct PhotoToolChoice {
  PhotoTool Tool = PhotoTool::None;
  std::string Name;
  char Key = 'V';

  static constexpr std::string_view kRecordName = "PhotoToolChoice";
  // In the same order as the members tied below; keep both lists in step when adding one.
  static constexpr std::string_view kMemberNames[] = {"Tool", "Name", "Key"};
  // The tuple holds references into this object, so it must not outlive it.
  auto Members() const { return std::tie(Tool, Name, Key); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const PhotoToolChoice& a, const PhotoToolChoice& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
