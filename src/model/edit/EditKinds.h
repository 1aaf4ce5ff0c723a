#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "model/core/EnumMembers.h"

namespace pelmorant {

// What a media file of a project holds: a picture (possibly with sound) or sound only.
enum class FootageKind : std::int32_t { Video = 0, Sound = 1 };

// What a timeline track carries.
enum class TrackKind : std::int32_t { Video = 0, Audio = 1 };

// Which edge of a segment a trim moves.
enum class TrimEdge : std::int32_t { Start = 0, End = 1 };

template <>
struct EnumMembers<FootageKind> {
  static constexpr std::pair<FootageKind, std::string_view> All[] = {{FootageKind::Video, "Video"},
                                                                     {FootageKind::Sound, "Sound"}};
};

template <>
struct EnumMembers<TrackKind> {
  static constexpr std::pair<TrackKind, std::string_view> All[] = {{TrackKind::Video, "Video"},
                                                                   {TrackKind::Audio, "Audio"}};
};

template <>
struct EnumMembers<TrimEdge> {
  static constexpr std::pair<TrimEdge, std::string_view> All[] = {{TrimEdge::Start, "Start"}, {TrimEdge::End, "End"}};
};

}  // namespace pelmorant
