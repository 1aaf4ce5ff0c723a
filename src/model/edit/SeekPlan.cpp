/*
 * Chooses the seeks for a paused preview and formats such plans as text. PausedSeeks merges the
 * upper-track segments into stretches, finds the one under the asked time, and picks a plan by
 * whether the main track is covered there and where the stretch lies. Times are in ticks of 100
 * ns, 10,000 to the millisecond.
 */
#include "model/edit/SeekPlan.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include <fmt/format.h>

#include "model/edit/TimeRange.h"
#include "model/edit/Timeline.h"

namespace pelmorant {
namespace {

// 0.25 s: how far before the asked time playing into it begins.
constexpr TimeSpan kSeekLeadIn{2'500'000};
// 2 s: how far before a stretch the run-up seek lands.
constexpr TimeSpan kSeekRunUp{20'000'000};

// Seconds with up to three decimals, rounded half away from zero, "." as the separator.
std::string SeekSeconds(TimeSpan time) {
  const std::int64_t ticks = time.count();
  // Negating in unsigned arithmetic also covers the smallest 64-bit value, whose positive
  // counterpart does not fit in a signed one.
  const std::uint64_t magnitude = ticks < 0 ? 0 - static_cast<std::uint64_t>(ticks) : static_cast<std::uint64_t>(ticks);
  const std::uint64_t milliseconds = magnitude / 10'000 + (magnitude % 10'000 >= 5'000 ? 1 : 0);
  // The sign is dropped when the value rounds to zero, so -4,000 ticks give "0" and not "-0".
  std::string text = fmt::format("{}{}", ticks < 0 && milliseconds > 0 ? "-" : "", milliseconds / 1000);
  if (const std::uint64_t fraction = milliseconds % 1000; fraction != 0) {
    std::string digits = fmt::format("{:03}", fraction);
    // 12,345,678 ticks round to 1235 ms and give "1.235"; 1500 ms give "1.5".
    digits.erase(digits.find_last_not_of('0') + 1);
    text += "." + digits;
  }
  return text;
}

SeekPlan SeekPlanOf(std::vector<TimeSpan> seeks, bool playInto) {
  return SeekPlan{std::make_shared<const std::vector<TimeSpan>>(std::move(seeks)), playInto};
}

SeekPlan SeekPlayingInto(TimeSpan time) {
  return SeekPlanOf({std::max(SaturatingTimeDifference(time, kSeekLeadIn), TimeSpan::zero())}, true);
}

}  // namespace

std::string SeekPlan::ToString() const {
  std::string text;
  if (Seeks) {
    for (const TimeSpan seek : *Seeks) text += (text.empty() ? "" : ", ") + SeekSeconds(seek) + " s";
  }
  return PlayInto ? text + ", play into" : text;
}

SeekPlan Timeline::PausedSeeks(const Project& project, TimeSpan time) {
  std::vector<Segment> upper;
  for (const Segment& segment : Items(project.Segments)) {
    if (IsUpper(project, segment)) upper.push_back(segment);
  }
  std::stable_sort(upper.begin(), upper.end(), [](const Segment& a, const Segment& b) { return a.Start < b.Start; });
  std::vector<TimeRange> stretches;
  for (const Segment& segment : upper) {
    // Needs the order by start. Touching segments join one stretch, and max keeps the longer end
    // when a segment lies inside the stretch.
    if (!stretches.empty() && segment.Start <= stretches.back().End) {
      stretches.back().End = std::max(stretches.back().End, segment.End());
    } else {
      stretches.push_back(TimeRange{segment.Start, segment.End()});
    }
  }
  const auto under = std::find_if(stretches.begin(), stretches.end(), [&](const TimeRange& stretch) {
    return stretch.Start <= time && time < stretch.End;
  });
  if (under == stretches.end()) return SeekPlanOf({time}, false);
  const Track* main = MainTrack(project);
  const auto mainSegments = main ? SegmentsOn(project, main->Id) : std::vector<Segment>();
  const bool mainCovered = std::any_of(mainSegments.begin(), mainSegments.end(), [&](const Segment& segment) {
    return segment.Start <= time && time < segment.End();
  });
  if (!mainCovered) return SeekPlayingInto(time);
  if (under->Start > TimeSpan::zero()) {
    const TimeSpan previousEnd = under == stretches.begin() ? TimeSpan::zero() : std::prev(under)->End;
    // The run-up stays out of the previous stretch: for a stretch from 10 s and a time of 12 s the
    // seeks are 8 s and 12 s, or 9 s and 12 s if the previous stretch ends at 9 s.
    return SeekPlanOf({std::max(SaturatingTimeDifference(under->Start, kSeekRunUp), previousEnd), time}, false);
  }
  if (under->End >= Length(project)) return SeekPlayingInto(time);
  // A stretch from zero has no room before it, so the first seek goes to its end: for 0-4 s and a
  // time of 2 s, 4 s and then 2 s.
  return SeekPlanOf({under->End, time}, false);
}

}  // namespace pelmorant
