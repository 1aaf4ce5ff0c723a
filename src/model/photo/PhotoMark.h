#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "model/core/EnumMembers.h"
#include "model/core/ValueRecord.h"
#include "model/photo/PhotoColor.h"
#include "model/photo/PhotoPoint.h"

namespace pelmorant {

// What a mark is. Pen to Ellipse are the drawn kinds.
enum class PhotoMarkKind : std::int32_t {
  Number = 0,
  Callout = 1,
  Text = 2,
  Pen = 3,
  Highlighter = 4,
  Arrow = 5,
  Rectangle = 6,
  Ellipse = 7
};
enum class CalloutShape : std::int32_t { Rounded = 0, Cloud = 1 };
enum class TextAlign : std::int32_t { Left = 0, Centre = 1, Right = 2 };
enum class TextEffect : std::int32_t { None = 0, Outline = 1, Shadow = 2 };
enum class ArrowStyle : std::int32_t { Straight = 0, DoubleHeaded = 1, Curved = 2, Tapered = 3 };

// The member names are the texts the photo tool settings store.
template <>
struct EnumMembers<PhotoMarkKind> {
  static constexpr std::pair<PhotoMarkKind, std::string_view> All[] = {{PhotoMarkKind::Number, "Number"},
                                                                       {PhotoMarkKind::Callout, "Callout"},
                                                                       {PhotoMarkKind::Text, "Text"},
                                                                       {PhotoMarkKind::Pen, "Pen"},
                                                                       {PhotoMarkKind::Highlighter, "Highlighter"},
                                                                       {PhotoMarkKind::Arrow, "Arrow"},
                                                                       {PhotoMarkKind::Rectangle, "Rectangle"},
                                                                       {PhotoMarkKind::Ellipse, "Ellipse"}};
};
template <>
struct EnumMembers<CalloutShape> {
  static constexpr std::pair<CalloutShape, std::string_view> All[] = {{CalloutShape::Rounded, "Rounded"},
                                                                      {CalloutShape::Cloud, "Cloud"}};
};
template <>
struct EnumMembers<TextAlign> {
  static constexpr std::pair<TextAlign, std::string_view> All[] = {
      {TextAlign::Left, "Left"}, {TextAlign::Centre, "Centre"}, {TextAlign::Right, "Right"}};
};
template <>
struct EnumMembers<TextEffect> {
  static constexpr std::pair<TextEffect, std::string_view> All[] = {
      {TextEffect::None, "None"}, {TextEffect::Outline, "Outline"}, {TextEffect::Shadow, "Shadow"}};
};
template <>
struct EnumMembers<ArrowStyle> {
  static constexpr std::pair<ArrowStyle, std::string_view> All[] = {{ArrowStyle::Straight, "Straight"},
                                                                    {ArrowStyle::DoubleHeaded, "DoubleHeaded"},
                                                                    {ArrowStyle::Curved, "Curved"},
                                                                    {ArrowStyle::Tapered, "Tapered"}};
};

using PhotoPoints = std::vector<PhotoPoint>;

// The one empty point list that marks without points share, so that such marks compare equal.
const std::shared_ptr<const PhotoPoints>& NoPhotoPoints();

// The editable description of one mark; the mark painter draws it into a MarkDrawing. Kind to
// Shape are what every mark states; the members after them have the defaults written here.
// Points compare by identity of the list: equal points in two lists make two different marks.
struct PhotoMark {
  PhotoMarkKind Kind = PhotoMarkKind::Number;
  // Shown by a Number mark; 0 for the others.
  std::int32_t Number = 0;
  // Of a Callout or Text mark; "" for drawn marks.
  std::string Text;
  // In drawing units; a Number badge's size follows from it.
  double FontSize = 0;
  // Number: badge fill; Callout: bubble fill; Text: the background box unless NoFill.
  PhotoColor Fill;
  // Number: badge ring; Callout: bubble outline.
  PhotoColor Outline;
  // Text colour of Number, Callout and Text; stroke colour of the drawn kinds.
  PhotoColor Ink;
  // Callout: the tail tip's offset from the bubble's centre, in drawing units.
  double TailX = 0;
  double TailY = 0;
  CalloutShape Shape = CalloutShape::Rounded;
  // Kept as stored; the painter finds the font that stands for it.
  std::string FontFamily = "Segoe UI";
  bool NoFill = false;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  TextAlign Align = TextAlign::Left;
  TextEffect Effect = TextEffect::None;
  // Drawn kinds: the stroke's points relative to its first point.
  std::shared_ptr<const PhotoPoints> Points = NoPhotoPoints();
  // Drawn kinds: stroke width.
  double Thickness = 0;
  // Rectangle and Ellipse: the fill; none draws them unfilled.
  std::optional<PhotoColor> ShapeFill = std::nullopt;
  pelmorant::ArrowStyle ArrowStyle = pelmorant::ArrowStyle::Straight;

  // True for Pen, Highlighter, Arrow, Rectangle and Ellipse.
  bool IsDrawn() const;

  // A Text mark: Fill and Outline both the fill colour, tail (0, 0), Rounded.
  static PhotoMark TextMark(std::string text, double fontSize, std::string fontFamily, PhotoColor ink, PhotoColor fill,
                            bool noFill);

  // A drawn mark of `kind` in `ink` (also Fill and Outline) at `thickness`, its points made
  // relative to the first. Pen and Highlighter keep every point, the other kinds the first and
  // the last. Throws ArgumentError for no points.
  static PhotoMark Drawn(PhotoMarkKind kind, std::span<const PhotoPoint> points, PhotoColor ink, double thickness);

  // A copy with FontSize, TailX, TailY, Thickness and every point (into a new list) multiplied
  // by the factor.
  PhotoMark Scaled(double factor) const;

  static constexpr std::string_view kRecordName = "PhotoMark";
  static constexpr std::string_view kMemberNames[] = {
      "Kind",      "Number", "Text",   "FontSize",   "Fill",      "Outline",   "Ink",
      "TailX",     "TailY",  "Shape",  "FontFamily", "NoFill",    "Bold",      "Italic",
      "Underline", "Align",  "Effect", "Points",     "Thickness", "ShapeFill", "ArrowStyle"};
  auto Members() const {
    return std::tie(Kind, Number, Text, FontSize, Fill, Outline, Ink, TailX, TailY, Shape, FontFamily, NoFill, Bold,
                    Italic, Underline, Align, Effect, Points, Thickness, ShapeFill, ArrowStyle);
  }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const PhotoMark& a, const PhotoMark& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
