#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/core/PixelRect.h"
#include "model/core/ValueRecord.h"
#include "model/edit/EditKinds.h"
#include "model/edit/TimeSums.h"
#include "model/json/JsonRecordFwd.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

// A read-only list that copies of a record share; null is an absent list, which every query and
// edit reads as empty. Records compare such lists by identity.
template <typename T>
using ProjectList = std::shared_ptr<const std::vector<T>>;

// A media file that a project uses. The file may have moved or gone since it was added.
struct Footage {
  std::string Id;
  std::string Path;
  FootageKind Kind = FootageKind::Video;
  TimeSpan Length{};
  // The picture's size in pixels; 0 for sound footage.
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool HasSound = false;

  static constexpr std::string_view kRecordName = "Footage";
  static constexpr std::string_view kMemberNames[] = {"Id", "Path", "Kind", "Length", "Width", "Height", "HasSound"};
  auto Members() const { return std::tie(Id, Path, Kind, Length, Width, Height, HasSound); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const Footage& a, const Footage& b) { return RecordEquals(a, b); }
};

// A timeline track. Muting a video track also silences the sound that belongs to its pictures.
struct Track {
  std::string Id;
  TrackKind Kind = TrackKind::Video;
  bool Muted = false;

  static constexpr std::string_view kRecordName = "Track";
  static constexpr std::string_view kMemberNames[] = {"Id", "Kind", "Muted"};
  auto Members() const { return std::tie(Id, Kind, Muted); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const Track& a, const Track& b) { return RecordEquals(a, b); }
};

// A piece of footage on a track: the footage from InPoint to InPoint + Length plays from Start
// to End.
struct Segment {
  std::string Id;
  std::string FootageId;
  std::string TrackId;
  TimeSpan Start{};
  TimeSpan InPoint{};
  TimeSpan Length{};
  // Sound level as a factor, 0 to 2.
  double Volume = 1.0;
  // Where a picture on an upper track is drawn, in frame pixels; none is the default place.
  std::optional<PixelRect> Place;
  // 0 to 1, for pictures on upper tracks.
  double Opacity = 1.0;
  // Marked as a silence.
  bool Silence = false;

  // Start + Length, held at the largest time rather than overflowing.
  TimeSpan End() const { return SaturatingTimeSum(Start, Length); }

  static constexpr std::string_view kRecordName = "Segment";
  static constexpr std::string_view kMemberNames[] = {"Id",     "FootageId", "TrackId", "Start",   "InPoint",
                                                      "Length", "Volume",    "Place",   "Opacity", "Silence"};
  auto Members() const {
    return std::tie(Id, FootageId, TrackId, Start, InPoint, Length, Volume, Place, Opacity, Silence);
  }
  static constexpr std::string_view kComputedNames[] = {"End"};
  auto Computed() const { return std::make_tuple(End()); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const Segment& a, const Segment& b) { return RecordEquals(a, b); }
};

// Segments (by id) that move, trim and delete together.
struct Link {
  ProjectList<std::string> Segments;

  static constexpr std::string_view kRecordName = "Link";
  static constexpr std::string_view kMemberNames[] = {"Segments"};
  auto Members() const { return std::tie(Segments); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const Link& a, const Link& b) { return RecordEquals(a, b); }
};

// A video-editor project: one immutable record tree. Tracks are in layer order: the first video
// track is the main track, every later one an upper track drawn over it.
struct Project {
  std::string Id;
  std::string Name;
  ProjectList<pelmorant::Footage> Footage;
  ProjectList<Track> Tracks;
  // Every piece on every track, in the order the edits produced them.
  ProjectList<Segment> Segments;
  ProjectList<Link> Links;

  // The name without the white space around it, or, when nothing is left, no name and
  // "A Project needs a name.".
  struct NameCheck {
    std::optional<std::string> Name;
    std::optional<std::string> Message;
  };
  static NameCheck CheckName(std::string_view name);

  static constexpr std::string_view kRecordName = "Project";
  static constexpr std::string_view kMemberNames[] = {"Id", "Name", "Footage", "Tracks", "Segments", "Links"};
  auto Members() const { return std::tie(Id, Name, Footage, Tracks, Segments, Links); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const Project& a, const Project& b) { return RecordEquals(a, b); }
};

// Stored as described in the project file; a segment's End is never written, and every member
// missing from a file keeps the record's default.
const JsonRecord<Footage>& DescribeJson(JsonTag<Footage>);
const JsonRecord<Track>& DescribeJson(JsonTag<Track>);
const JsonRecord<Segment>& DescribeJson(JsonTag<Segment>);
const JsonRecord<Link>& DescribeJson(JsonTag<Link>);
const JsonRecord<Project>& DescribeJson(JsonTag<Project>);

}  // namespace pelmorant
