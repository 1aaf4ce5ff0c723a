#pragma once

// Random edit sequences over a project, shared by the libFuzzer target TimelineEditsFuzz and the
// CTest run of fixed seeded sequences: from a valid project every step applies one timeline edit
// with arguments taken from the input (existing and unknown ids, times around edges, volumes
// outside the range and NaN). After a successful edit the project keeps every rule and each list
// the edit does not replace keeps its identity; a refusal carries a message.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/edit/ProjectRules.h"
#include "model/edit/SeekPlan.h"
#include "model/edit/Timeline.h"
#include "model/edit/TimelineCutting.h"
#include "model/edit/TimelineLinks.h"
#include "model/edit/TimelinePlacing.h"
#include "model/edit/TimelineSilences.h"
#include "model/edit/TimelineTracks.h"
#include "model/edit/TimelineTrimming.h"
#include "model/edit/TimelineUpper.h"

namespace pelmorant::fuzzing {

// Reads small choices from the input; zeros once it is used up.
class EditInput {
 public:
  explicit EditInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool Done() const { return next_ >= bytes_.size(); }
  std::uint8_t Byte() { return next_ < bytes_.size() ? bytes_[next_++] : 0; }
  // 0 .. count - 1 (count > 0).
  std::size_t Below(std::size_t count) { return Byte() % count; }
  bool Flag() { return Byte() & 1; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t next_ = 0;
};

// Which lists an edit may replace.
struct Replaces {
  bool Footage = false;
  bool Tracks = false;
  bool Segments = false;
  bool Links = false;
};

class EditSequence {
 public:
  explicit EditSequence(std::span<const std::uint8_t> bytes) : in_(bytes) {}

  // Runs the sequence; the first broken property as a sentence, or none.
  std::optional<std::string> Run() {
    project_ = StartingProject();
    for (int step = 0; step < 64 && !in_.Done() && !failure_; ++step) Step();
    return failure_;
  }

 private:
  static constexpr std::int64_t kSecond = 10'000'000;

  Project StartingProject() {
    Project project;
    project.Id = "p";
    project.Name = "Sequence";
    std::vector<Footage> footage;
    const std::size_t count = 1 + in_.Below(3);
    for (std::size_t i = 0; i < count; ++i) {
      const bool sound = in_.Below(4) == 0;
      static constexpr PixelSize kSizes[] = {{1920, 1080}, {720, 1280}, {1280, 720}, {3, 2}};
      const PixelSize size = sound ? PixelSize{} : kSizes[in_.Below(4)];
      footage.push_back(Footage{"f" + std::to_string(i), "/media/f" + std::to_string(i) + ".mp4",
                                sound ? FootageKind::Sound : FootageKind::Video,
                                TimeSpan((1 + static_cast<std::int64_t>(in_.Below(20))) * kSecond), size.Width,
                                size.Height, sound || in_.Flag()});
    }
    project.Footage = std::make_shared<const std::vector<Footage>>(std::move(footage));
    return project;
  }

  std::string SegmentId() {
    const auto segments = Timeline::Items(project_.Segments);
    if (segments.empty() || in_.Below(8) == 0) return "unknown";
    return segments[in_.Below(segments.size())].Id;
  }
  std::vector<std::string> SegmentIds() {
    std::vector<std::string> ids;
    for (std::size_t i = 0, count = in_.Below(4); i < count; ++i) ids.push_back(SegmentId());
    return ids;
  }
  std::string TrackId() {
    const auto tracks = Timeline::Items(project_.Tracks);
    if (tracks.empty() || in_.Below(8) == 0) return "unknown";
    return tracks[in_.Below(tracks.size())].Id;
  }
  std::string FootageId() {
    const auto footage = Timeline::Items(project_.Footage);
    if (footage.empty() || in_.Below(8) == 0) return "unknown";
    return footage[in_.Below(footage.size())].Id;
  }
  // Times around the edges: segment edges and a tick either side, zero, negative, the extremes.
  TimeSpan Time() {
    const auto segments = Timeline::Items(project_.Segments);
    switch (in_.Below(8)) {
      case 0:
        return TimeSpan::zero();
      case 1:
        return TimeSpan(-kSecond);
      case 2:
        return in_.Flag() ? TimeSpan::max() : TimeSpan::min();
      case 3:
      case 4:
        if (!segments.empty()) {
          const Segment& segment = segments[in_.Below(segments.size())];
          const TimeSpan edge = in_.Flag() ? segment.Start : segment.End();
          return SaturatingTimeSum(edge, TimeSpan(static_cast<std::int64_t>(in_.Below(3)) - 1));
        }
        [[fallthrough]];
      default:
        return TimeSpan(static_cast<std::int64_t>(in_.Below(64)) * kSecond / 2);
    }
  }
  double Amount() {
    static constexpr double kAmounts[] = {0, 0.5, 1, 2, 2.5, -0.1, 1e300};
    if (in_.Below(8) == 7) return std::nan("");
    return kAmounts[in_.Below(7)];
  }
  PixelRect Rect() {
    static constexpr std::int32_t kEdges[] = {0, 1, 10, 100, 640, 5000, -20, std::numeric_limits<std::int32_t>::max()};
    return PixelRect{kEdges[in_.Below(8)], kEdges[in_.Below(8)], kEdges[in_.Below(8)], kEdges[in_.Below(8)]};
  }
  std::map<std::string, std::vector<TimeRange>> Silences() {
    std::map<std::string, std::vector<TimeRange>> silences;
    for (const Footage& footage : Timeline::Items(project_.Footage)) {
      std::vector<TimeRange> ranges;
      TimeSpan at{};
      for (std::size_t i = 0, count = in_.Below(4); i < count; ++i) {
        at += TimeSpan(static_cast<std::int64_t>(in_.Below(16)) * kSecond / 4);
        const TimeSpan end = at + TimeSpan(static_cast<std::int64_t>(1 + in_.Below(16)) * kSecond / 4);
        ranges.push_back(TimeRange{at, end});
        at = end;
      }
      silences[footage.Id] = ranges;
    }
    return silences;
  }

  void Step() {
    const Project before = project_;
    Result<Project> result;
    Replaces replaces;
    std::string name;
    switch (in_.Below(20)) {
      case 0:
        name = "PlaceAtEnd";
        result = Timeline::PlaceAtEnd(before, FootageId(), in_.Below(8) == 0);
        replaces = {false, true, true, true};
        break;
      case 1: {
        name = "PlaceAt";
        const std::string footage = FootageId();
        const std::optional<std::string> track = in_.Flag() ? std::optional<std::string>(TrackId()) : std::nullopt;
        result = Timeline::PlaceAt(before, footage, false, track, Time());
        replaces = {false, true, true, true};
        break;
      }
      case 2: {
        name = "Move";
        const std::string segment = SegmentId();
        const std::string track = TrackId();
        Timeline::Moved(before, segment, track, TimeSpan::max());
        result = Timeline::Move(before, segment, track, Time());
        replaces = {false, false, true, false};
        break;
      }
      case 3: {
        name = "Trim";
        const std::string segment = SegmentId();
        const TrimEdge edge = in_.Flag() ? TrimEdge::End : TrimEdge::Start;
        result = Timeline::Trim(before, segment, edge, Time());
        replaces = {false, false, true, false};
        break;
      }
      case 4:
        name = "Split";
        result = Timeline::Split(before, Time());
        replaces = {false, false, true, true};
        break;
      case 5:
        name = "Join";
        result = Timeline::Join(before, SegmentIds());
        replaces = {false, false, true, true};
        break;
      case 6:
        name = "Delete";
        result = Timeline::Delete(before, SegmentIds());
        replaces = {false, false, true, true};
        break;
      case 7:
        name = "RemoveFootage";
        result = in_.Below(4) == 0 ? Timeline::RemoveFootage(before, FootageId()) : Result<Project>::Fail("skipped");
        replaces = {true, false, true, true};
        break;
      case 8:
        name = "Link";
        result = Timeline::Link(before, SegmentIds());
        replaces = {false, false, false, true};
        break;
      case 9:
        name = "Unlink";
        result = Timeline::Unlink(before, SegmentIds());
        replaces = {false, false, false, true};
        break;
      case 10:
        name = "AddTrack";
        result = Timeline::AddTrack(before, in_.Flag() ? TrackKind::Audio : TrackKind::Video);
        replaces = {false, true, false, false};
        break;
      case 11:
        name = "RemoveTrack";
        result = Timeline::RemoveTrack(before, TrackId());
        replaces = {false, true, true, true};
        break;
      case 12: {
        name = "Mute";
        const std::string track = TrackId();
        result = Timeline::Mute(before, track, in_.Flag());
        replaces = {false, true, false, false};
        break;
      }
      case 13: {
        name = "SetVolume";
        const std::vector<std::string> ids = SegmentIds();
        result = Timeline::SetVolume(before, ids, Amount());
        replaces = {false, false, true, false};
        break;
      }
      case 14: {
        name = "SetPlace";
        const std::string segment = SegmentId();
        result = Timeline::SetPlace(before, segment, Rect());
        replaces = {false, false, true, false};
        break;
      }
      case 15: {
        name = "SetOpacity";
        const std::string segment = SegmentId();
        result = Timeline::SetOpacity(before, segment, Amount());
        replaces = {false, false, true, false};
        break;
      }
      case 16: {
        name = "BlurArea";
        const std::string segment = SegmentId();
        const Result<PixelRect> area = Timeline::BlurArea(before, segment, Rect());
        if (!area.Ok() && area.Error()->empty()) failure_ = "BlurArea refused without a message";
        return;
      }
      case 17: {
        name = "ReplaceFootage";
        const std::string segment = SegmentId();
        Footage copy;
        if (const auto picture = Timeline::PictureOf(before, segment)) copy = picture->Footage;
        copy.Id = "copy" + std::to_string(copies_++);
        copy.Length = TimeSpan(static_cast<std::int64_t>(in_.Below(24)) * kSecond);
        result = Timeline::ReplaceFootage(before, segment, copy);
        replaces = {true, false, true, false};
        break;
      }
      case 18: {
        name = "MarkSilences";
        const auto silences = Silences();
        result = Timeline::MarkSilences(before, silences);
        replaces = {false, false, true, true};
        break;
      }
      default:
        name = "DeleteSilences";
        Timeline::PausedSeeks(before, Time());
        Timeline::Snap(before, Time(), Time(), Time(), SegmentIds(), Time());
        result = Timeline::DeleteSilences(before);
        replaces = {false, false, true, true};
        break;
    }
    Check(name, before, result, replaces);
  }

  void Check(const std::string& name, const Project& before, const Result<Project>& result, const Replaces& replaces) {
    if (!result.Ok()) {
      if (result.Error()->empty()) failure_ = name + " refused without a message";
      return;
    }
    const Project& after = result.Value();
    if (const auto broken = ProjectRules::Check(after)) {
      failure_ = name + " broke a rule: " + *broken;
    } else if ((!replaces.Footage && after.Footage != before.Footage) ||
               (!replaces.Tracks && after.Tracks != before.Tracks) ||
               (!replaces.Segments && after.Segments != before.Segments) ||
               (!replaces.Links && after.Links != before.Links)) {
      failure_ = name + " replaced a list it does not change";
    } else if (after.Id != before.Id || after.Name != before.Name) {
      failure_ = name + " changed the Project's id or name";
    }
    project_ = after;
  }

  EditInput in_;
  Project project_;
  std::optional<std::string> failure_;
  int copies_ = 0;
};

// The first broken property of the sequence the bytes describe, or none.
inline std::optional<std::string> RunEditSequence(std::span<const std::uint8_t> bytes) {
  return EditSequence(bytes).Run();
}

}  // namespace pelmorant::fuzzing
