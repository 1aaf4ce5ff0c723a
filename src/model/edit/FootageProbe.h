#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "model/core/ValueRecord.h"
#include "model/edit/EditKinds.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

// What probing a media file found: its length, picture size and sound, or why it cannot be used.
struct FootageProbe {
  TimeSpan Length{};
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool HasSound = false;
  // Why the file cannot be used; none for a usable file.
  std::optional<std::string> Refusal;
  // Further text for the user.
  std::optional<std::string> Detail;

  bool Playable() const { return !Refusal.has_value(); }
  FootageKind Kind() const { return Width > 0 ? FootageKind::Video : FootageKind::Sound; }

  // A refused probe: zero length, zero size, no sound.
  static FootageProbe Refused(std::string refusal, std::optional<std::string> detail) {
    return FootageProbe{.Refusal = std::move(refusal), .Detail = std::move(detail)};
  }

  static constexpr std::string_view kRecordName = "FootageProbe";
  static constexpr std::string_view kMemberNames[] = {"Length", "Width", "Height", "HasSound", "Refusal", "Detail"};
  auto Members() const { return std::tie(Length, Width, Height, HasSound, Refusal, Detail); }
  static constexpr std::string_view kComputedNames[] = {"Playable", "Kind"};
  auto Computed() const { return std::make_tuple(Playable(), Kind()); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const FootageProbe& a, const FootageProbe& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
