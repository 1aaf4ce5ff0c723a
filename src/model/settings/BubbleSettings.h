#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "model/core/EnumMembers.h"
#include "model/core/ValueRecord.h"
#include "model/json/JsonRecordFwd.h"

namespace pelmorant {

enum class BubbleShape : std::int32_t { Circle = 0, RoundedSquare = 1 };

// Which part of the camera picture the Bubble shows: a centred square without zoom, the part
// chosen with Zoom and the pans, or the user's face followed with Zoom.
enum class BubbleCrop : std::int32_t { Center = 0, Manual = 1, FollowFace = 2 };

template <>
struct EnumMembers<BubbleShape> {
  static constexpr std::pair<BubbleShape, std::string_view> All[] = {{BubbleShape::Circle, "Circle"},
                                                                     {BubbleShape::RoundedSquare, "RoundedSquare"}};
};

template <>
struct EnumMembers<BubbleCrop> {
  static constexpr std::pair<BubbleCrop, std::string_view> All[] = {
      {BubbleCrop::Center, "Center"}, {BubbleCrop::Manual, "Manual"}, {BubbleCrop::FollowFace, "FollowFace"}};
};

// The Bubble, the floating window with the camera picture ("bubble" in "app.json").
struct BubbleSettings {
  BubbleShape Shape = BubbleShape::Circle;
  // Width and height in device-independent pixels.
  std::int32_t Size = 200;
  // The window's last place in screen pixels; none until it has been placed.
  std::optional<std::int32_t> X;
  std::optional<std::int32_t> Y;
  BubbleCrop Crop = BubbleCrop::Center;
  bool Mirror = false;
  double Zoom = 1.0;
  // The centre of the Manual crop as fractions of the picture's width and height.
  double PanX = 0.5;
  double PanY = 0.5;
  bool SnapToCorner = true;

  static constexpr std::int32_t kMinSize = 120;
  static constexpr std::int32_t kMaxSize = 480;

  // Shape and Crop naming no member become Circle and Center; Size is clamped to 120..480, Zoom
  // to 1..4 (NaN gives 1) and the pans to 0..1 (NaN gives 0.5).
  BubbleSettings Valid() const;

  static constexpr std::string_view kRecordName = "BubbleSettings";
  static constexpr std::string_view kMemberNames[] = {"Shape", "Size",  "X",    "Y",    "Crop",
                                                      "Mirror", "Zoom", "PanX", "PanY", "SnapToCorner"};
  auto Members() const { return std::tie(Shape, Size, X, Y, Crop, Mirror, Zoom, PanX, PanY, SnapToCorner); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const BubbleSettings& a, const BubbleSettings& b) { return RecordEquals(a, b); }
};

const JsonRecord<BubbleSettings>& DescribeJson(JsonTag<BubbleSettings>);

}  // namespace pelmorant
