/*
 * Works on sets of time ranges: Subtract first passes both inputs through Union, so its loops can
 * rely on sorted, separate, non-empty ranges and cuts.
 */
#include "model/edit/TimeRanges.h"

#include <algorithm>

namespace pelmorant::Timeline {

std::vector<TimeRange> Union(std::span<const TimeRange> ranges) {
  std::vector<TimeRange> sorted;
  for (const TimeRange& range : ranges) {
    if (range.Start < range.End) sorted.push_back(range);
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TimeRange& a, const TimeRange& b) { return a.Start < b.Start; });
  std::vector<TimeRange> merged;
  for (const TimeRange& range : sorted) {
    if (!merged.empty() && range.Start <= merged.back().End) {
      // A range nested in the last one must not shorten it: 0..10 followed by 2..4 stays 0..10.
      merged.back().End = std::max(merged.back().End, range.End);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

std::vector<TimeRange> Subtract(std::span<const TimeRange> ranges, std::span<const TimeRange> cuts) {
  const std::vector<TimeRange> covered = Union(ranges);
  const std::vector<TimeRange> removed = Union(cuts);
  std::vector<TimeRange> left;
  for (const TimeRange& range : covered) {
    // The cursor marks how far the range is settled: for 0..10 less 4..6 it keeps 0..4, jumps to
    // 6, and the rest 6..10 is added after the loop.
    TimeSpan cursor = range.Start;
    for (const TimeRange& cut : removed) {
      if (!(cut.Start < range.End && range.Start < cut.End)) continue;
      if (cursor < cut.Start) left.push_back(TimeRange{cursor, cut.Start});
      cursor = std::max(cursor, cut.End);
    }
    if (cursor < range.End) left.push_back(TimeRange{cursor, range.End});
  }
  return left;
}

}  // namespace pelmorant::Timeline
