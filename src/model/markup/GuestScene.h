#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/core/ValueRecord.h"
#include "model/ink/GuestMarks.h"
#include "model/ink/InkPoint.h"

namespace pelmorant {

// A stroke a guest sees over the host's picture; its width is in "w" units.
struct SeenStroke {
  std::uint32_t Argb = 0;
  float Width = 0;
  float Alpha = 1;
  GuestList<InkPoint> Points = EmptyGuestList<InkPoint>();

  static constexpr std::string_view kRecordName = "SeenStroke";
  static constexpr std::string_view kMemberNames[] = {"Argb", "Width", "Alpha", "Points"};
  auto Members() const { return std::tie(Argb, Width, Alpha, Points); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const SeenStroke& a, const SeenStroke& b) { return RecordEquals(a, b); }
};

// A text a guest sees; its size is in "w" units.
struct SeenText {
  std::uint32_t Argb = 0;
  InkPoint At;
  float Size = 0;
  std::string Text;

  static constexpr std::string_view kRecordName = "SeenText";
  static constexpr std::string_view kMemberNames[] = {"Argb", "At", "Size", "Text"};
  auto Members() const { return std::tie(Argb, At, Size, Text); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const SeenText& a, const SeenText& b) { return RecordEquals(a, b); }
};

// One ring of a click wave; its radius is in display pixels.
struct SeenWave {
  std::uint32_t Argb = 0;
  InkPoint At;
  float Radius = 0;
  float Alpha = 1;

  static constexpr std::string_view kRecordName = "SeenWave";
  static constexpr std::string_view kMemberNames[] = {"Argb", "At", "Radius", "Alpha"};
  auto Members() const { return std::tie(Argb, At, Radius, Alpha); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const SeenWave& a, const SeenWave& b) { return RecordEquals(a, b); }
};

// A member's pointer, labelled with its name.
struct SeenPointer {
  std::uint32_t Argb = 0;
  std::string Name;
  InkPoint At;

  static constexpr std::string_view kRecordName = "SeenPointer";
  static constexpr std::string_view kMemberNames[] = {"Argb", "Name", "At"};
  auto Members() const { return std::tie(Argb, Name, At); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const SeenPointer& a, const SeenPointer& b) { return RecordEquals(a, b); }
};

// What a guest draws over the host's picture at one moment.
struct GuestScene {
  GuestList<SeenStroke> Strokes = EmptyGuestList<SeenStroke>();
  GuestList<SeenText> Texts = EmptyGuestList<SeenText>();
  GuestList<SeenWave> Waves = EmptyGuestList<SeenWave>();
  GuestList<SeenPointer> Pointers = EmptyGuestList<SeenPointer>();

  // The one scene with nothing in it.
  static const GuestScene& Empty() {
    static const GuestScene empty;
    return empty;
  }

  static constexpr std::string_view kRecordName = "GuestScene";
  static constexpr std::string_view kMemberNames[] = {"Strokes", "Texts", "Waves", "Pointers"};
  auto Members() const { return std::tie(Strokes, Texts, Waves, Pointers); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const GuestScene& a, const GuestScene& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
