#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/core/ValueRecord.h"
#include "model/ink/InkColor.h"
#include "model/ink/InkPoint.h"

namespace pelmorant {

// The marks of Markup guests as the host session hands them to Screen Ink. Their points are
// fractions of the shared rectangle. Lists are shared, never copied, so a record that holds one
// compares it by identity; an absent list is the shared empty one, never null.
template <typename T>
using GuestList = std::shared_ptr<const std::vector<T>>;

// The one empty list of each kind, so that records made empty compare equal.
template <typename T>
const GuestList<T>& EmptyGuestList() {
  static const GuestList<T> empty = std::make_shared<const std::vector<T>>();
  return empty;
}

// A guest's stroke.
struct GuestStroke {
  std::int32_t Guest = 0;
  InkColor Color = InkColor::Red;
  float Width = 0;
  GuestList<InkPoint> Points = EmptyGuestList<InkPoint>();
  bool Fading = false;

  static constexpr std::string_view kRecordName = "GuestStroke";
  static constexpr std::string_view kMemberNames[] = {"Guest", "Color", "Width", "Points", "Fading"};
  auto Members() const { return std::tie(Guest, Color, Width, Points, Fading); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const GuestStroke& a, const GuestStroke& b) { return RecordEquals(a, b); }
};

// A guest's typed text; its size is already snapped to the sizes guests may send.
struct GuestText {
  std::int32_t Guest = 0;
  InkColor Color = InkColor::Red;
  InkPoint At;
  float Size = 0;
  std::string Text;

  static constexpr std::string_view kRecordName = "GuestText";
  static constexpr std::string_view kMemberNames[] = {"Guest", "Color", "At", "Size", "Text"};
  auto Members() const { return std::tie(Guest, Color, At, Size, Text); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const GuestText& a, const GuestText& b) { return RecordEquals(a, b); }
};

// Where a guest's pointer is, labelled with the guest's name.
struct GuestPointer {
  std::int32_t Guest = 0;
  InkColor Color = InkColor::Red;
  std::string Name;
  InkPoint At;

  static constexpr std::string_view kRecordName = "GuestPointer";
  static constexpr std::string_view kMemberNames[] = {"Guest", "Color", "Name", "At"};
  auto Members() const { return std::tie(Guest, Color, Name, At); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const GuestPointer& a, const GuestPointer& b) { return RecordEquals(a, b); }
};

// A click wave a guest sent.
struct GuestWave {
  std::int32_t Guest = 0;
  InkColor Color = InkColor::Red;
  InkPoint At;

  static constexpr std::string_view kRecordName = "GuestWave";
  static constexpr std::string_view kMemberNames[] = {"Guest", "Color", "At"};
  auto Members() const { return std::tie(Guest, Color, At); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const GuestWave& a, const GuestWave& b) { return RecordEquals(a, b); }
};

// The guests' texts and pointers, shown over the host's screen as a whole.
struct GuestOverlay {
  GuestList<GuestText> Texts = EmptyGuestList<GuestText>();
  GuestList<GuestPointer> Pointers = EmptyGuestList<GuestPointer>();

  // The one overlay with nothing in it.
  static const GuestOverlay& Empty() {
    static const GuestOverlay empty;
    return empty;
  }

  static constexpr std::string_view kRecordName = "GuestOverlay";
  static constexpr std::string_view kMemberNames[] = {"Texts", "Pointers"};
  auto Members() const { return std::tie(Texts, Pointers); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const GuestOverlay& a, const GuestOverlay& b) { return RecordEquals(a, b); }
};

// One-off events of the guests, taken once by the host's Screen Ink: new click waves, strokes
// that ended and fade, and the ids of guests whose marks were cleared.
struct GuestMoments {
  GuestList<GuestWave> Waves = EmptyGuestList<GuestWave>();
  GuestList<GuestStroke> Faded = EmptyGuestList<GuestStroke>();
  GuestList<std::int32_t> Cleared = EmptyGuestList<std::int32_t>();

  bool IsEmpty() const { return Waves->empty() && Faded->empty() && Cleared->empty(); }

  static constexpr std::string_view kRecordName = "GuestMoments";
  static constexpr std::string_view kMemberNames[] = {"Waves", "Faded", "Cleared"};
  auto Members() const { return std::tie(Waves, Faded, Cleared); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const GuestMoments& a, const GuestMoments& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
