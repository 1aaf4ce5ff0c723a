#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "model/core/EnumMembers.h"
#include "model/core/PixelSize.h"
#include "model/core/ValueRecord.h"
#include "model/photo/PhotoRect.h"

namespace pelmorant {

// The file formats pictures are written in (shared with Snapshots and overlay drawings).
enum class PhotoFormat : std::int32_t { Png = 0, Jpeg = 1, Webp = 2 };

template <>
struct EnumMembers<PhotoFormat> {
  static constexpr std::pair<PhotoFormat, std::string_view> All[] = {
      {PhotoFormat::Png, "Png"}, {PhotoFormat::Jpeg, "Jpeg"}, {PhotoFormat::Webp, "Webp"}};
};

// The user's output choices: the format, the encoder quality (JPEG and WebP) and the size, by
// a largest width (ByWidth) or by a percentage of the crop.
struct PhotoOutput {
  PhotoFormat Format = PhotoFormat::Png;
  std::int32_t Quality = 90;
  bool ByWidth = false;
  std::int32_t Percent = 100;
  std::int32_t MaxWidth = 1920;

  // The output size of the crop, whole pixels, each side at least 1; never enlarged by width.
  PixelSize SizeFor(const PhotoRect& crop) const;

  // ".jpg", ".webp", or ".png" for PNG and any other value.
  static std::string_view ExtensionOf(PhotoFormat format);

  static constexpr std::string_view kRecordName = "PhotoOutput";
  static constexpr std::string_view kMemberNames[] = {"Format", "Quality", "ByWidth", "Percent", "MaxWidth"};
  auto Members() const { return std::tie(Format, Quality, ByWidth, Percent, MaxWidth); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const PhotoOutput& a, const PhotoOutput& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
