/*
 * Checks silence detection on window levels and the arithmetic of time ranges. One test builds
 * level lists from runs, hands them with the window length to Silence::Find and compares the
 * ranges that come back; the other feeds hand-made ranges to Timeline::Union and
 * Timeline::Subtract. Table rows stand alone and share only the constants.
 */
#include "model/edit/Silence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "model/edit/ProjectBuilder.h"
#include "model/edit/TimeRanges.h"

namespace pelmorant {
namespace {

using testing::Seconds;

constexpr float kSilenceSpeech = 0.1f;   // -20 dB
constexpr float kSilenceQuiet = 0.001f;  // -60 dB
// TimeSpan counts 100 ns ticks, so 100,000 ticks make 10 ms and 100 windows make one second.
const TimeSpan kSilenceWindow{100'000};

// Levels of 10 ms windows: runs of (count, level).
std::vector<float> SilenceLevels(std::initializer_list<std::pair<int, float>> runs) {
  std::vector<float> levels;
  for (const auto& [count, level] : runs) levels.insert(levels.end(), static_cast<std::size_t>(count), level);
  return levels;
}

TEST(SilenceTest, FindsQuietRunsInSpeech) {
  struct Row {
    const char* Name;
    std::vector<float> Levels;
    std::vector<TimeRange> Silences;
  };
  // A found range gives up 0.15 s at an edge that touches speech, but nothing at the start or end
  // of the levels. In the second row the 200 quiet windows from 0 to 2 s yield 0 to 1.85 s, and
  // the 60 from 5 to 5.6 s yield 5.15 to 5.45 s.
  const Row rows[] = {
      {"no levels", {}, {}},
      {"a quiet run of 0.6 s in speech keeps 0.3 s",
       SilenceLevels({{200, kSilenceQuiet}, {300, kSilenceSpeech}, {60, kSilenceQuiet}, {300, kSilenceSpeech}}),
       {{TimeSpan::zero(), Seconds(1.85)}, {Seconds(5.15), Seconds(5.45)}}},
      {"a quiet run of 0.59 s is none",
       SilenceLevels({{200, kSilenceQuiet}, {300, kSilenceSpeech}, {59, kSilenceQuiet}, {300, kSilenceSpeech}}),
       {{TimeSpan::zero(), Seconds(1.85)}}},
      {"a quiet end reaches the last window",
       SilenceLevels({{300, kSilenceSpeech}, {200, kSilenceQuiet}}),
       {{Seconds(3.15), Seconds(5)}}},
      {"quiet levels under -70 dB count as -70 dB",
       SilenceLevels({{300, kSilenceSpeech}, {200, 0.0f}}),
       {{Seconds(3.15), Seconds(5)}}},
      {"levels under 12 dB apart", SilenceLevels({{200, 0.01f}, {300, 0.03f}, {100, 0.01f}, {300, 0.03f}}), {}},
      {"silence throughout", SilenceLevels({{500, 0.0f}}), {}},
      {"not a number counts as the smallest level",
       SilenceLevels({{300, kSilenceSpeech}, {200, std::nanf("")}}),
       {{Seconds(3.15), Seconds(5)}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(Silence::Find(row.Levels, kSilenceWindow), row.Silences);
  }
}

TEST(SilenceTest, UnionMergesAndSubtractCuts) {
  const auto r = [](double start, double end) { return TimeRange{Seconds(start), Seconds(end)}; };
  struct UnionRow {
    std::vector<TimeRange> Ranges;
    std::vector<TimeRange> Merged;
  };
  // Ranges that merely touch merge, empty or backward ones vanish, and the result is sorted
  // whatever the input order.
  const UnionRow unions[] = {
      {{r(0, 1), r(1, 2)}, {r(0, 2)}},
      {{r(3, 3), r(5, 4)}, {}},
      {{r(4, 6), r(0, 1), r(0.5, 2), r(5, 5.5)}, {r(0, 2), r(4, 6)}},
  };
  for (const UnionRow& row : unions) EXPECT_EQ(Timeline::Union(row.Ranges), row.Merged);
  struct SubtractRow {
    std::vector<TimeRange> Ranges;
    std::vector<TimeRange> Cuts;
    std::vector<TimeRange> Left;
  };
  // Cuts may come unsorted and reach past the ranges: taking 9 to 12 and -5 to 1 out of 0 to 10
  // leaves 1 to 9.
  const SubtractRow subtractions[] = {
      {{r(0, 10)}, {r(2, 3), r(5, 6)}, {r(0, 2), r(3, 5), r(6, 10)}},
      {{r(0, 2), r(4, 6)}, {r(-1, 3)}, {r(4, 6)}},
      {{r(0, 10)}, {r(0, 10)}, {}},
      {{r(0, 10)}, {r(9, 12), r(-5, 1)}, {r(1, 9)}},
      {{r(0, 1)}, {}, {r(0, 1)}},
  };
  for (const SubtractRow& row : subtractions) EXPECT_EQ(Timeline::Subtract(row.Ranges, row.Cuts), row.Left);
}

}  // namespace
}  // namespace pelmorant
