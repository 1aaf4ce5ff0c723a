#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"

namespace pelmorant {

// A point (or a vector) of the photo editor in doubles: source pixels, canvas units or layer
// pixels, as its user says.
struct PhotoPoint {
  double X = 0;
  double Y = 0;

  static constexpr std::string_view kRecordName = "PhotoPoint";
  static constexpr std::string_view kMemberNames[] = {"X", "Y"};
  auto Members() const { return std::tie(X, Y); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const PhotoPoint& a, const PhotoPoint& b) { return RecordEquals(a, b); }
};

// A size in doubles: an oriented picture's or a canvas's.
struct PhotoSize {
  double Width = 0;
  double Height = 0;

  static constexpr std::string_view kRecordName = "PhotoSize";
  static constexpr std::string_view kMemberNames[] = {"Width", "Height"};
  auto Members() const { return std::tie(Width, Height); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const PhotoSize& a, const PhotoSize& b) { return RecordEquals(a, b); }
};

// The vector turned by the angle whose cosine and sine are given: (x cos - y sin, x sin + y cos).
// Passing -sin turns it back.
inline PhotoPoint Rotated(PhotoPoint v, double cos, double sin) {
  return {v.X * cos - v.Y * sin, v.X * sin + v.Y * cos};
}

inline double Dot(PhotoPoint a, PhotoPoint b) { return a.X * b.X + a.Y * b.Y; }

}  // namespace pelmorant
