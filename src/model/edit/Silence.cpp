/*
 * Finds silences by a threshold fitted to the file's own levels. Find converts the levels to
 * decibels, takes a quiet and a loud level from a sorted copy, and scans the unsorted values for
 * runs below the threshold between them.
 */
#include "model/edit/Silence.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "model/core/Rounding.h"

namespace pelmorant {
namespace {

constexpr double kSilenceSmallestLevel = 0.0000001;
constexpr double kSilenceLowestQuietDb = -70.0;
constexpr double kSilenceSmallestSpreadDb = 12.0;
constexpr double kSilenceSmallestMarginDb = 6.0;
constexpr TimeSpan kSilenceShortest{6'000'000};
constexpr TimeSpan kSilenceKeptSound{1'500'000};

// `index` windows as whole ticks.
TimeSpan SilenceTimeOf(std::size_t index, TimeSpan window) {
  return TimeSpan(SaturatingCast<TimeSpan::rep>(RoundHalfEven(static_cast<double>(index) * window.count())));
}

}  // namespace

std::vector<TimeRange> Silence::Find(std::span<const float> levels, TimeSpan window) {
  const std::size_t n = levels.size();
  if (n == 0) return {};
  std::vector<double> decibels(n);
  for (std::size_t i = 0; i < n; ++i) {
    // A NaN counts as the smallest level too, so that the values can be sorted.
    const double level = levels[i] >= kSilenceSmallestLevel ? levels[i] : kSilenceSmallestLevel;
    decibels[i] = 20.0 * std::log10(level);
  }
  std::vector<double> sorted = decibels;
  std::sort(sorted.begin(), sorted.end());
  // For 100 windows these are the sorted positions 10 and 95, so a few extreme windows do not set
  // the levels.
  const auto low = static_cast<std::size_t>(static_cast<double>(n) * 0.1);
  const std::size_t high = std::min(static_cast<std::size_t>(static_cast<double>(n) * 0.95), n - 1);
  const double quiet = std::max(sorted[low], kSilenceLowestQuietDb);
  const double spread = sorted[high] - quiet;
  if (spread < kSilenceSmallestSpreadDb) return {};
  // With quiet at -50 dB and loud at -20 dB the spread is 30, the margin 9 and the threshold -41
  // dB.
  const double threshold = quiet + std::max(kSilenceSmallestMarginDb, 0.3 * spread);

  std::vector<TimeRange> silences;
  for (std::size_t i = 0; i < n;) {
    if (decibels[i] >= threshold) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && decibels[j] < threshold) ++j;
    TimeRange silence{SilenceTimeOf(i, window), SilenceTimeOf(j, window)};
    // Length is tested before trimming, so a 0.6 s run between sounds leaves 0.3 s.
    if (silence.End - silence.Start >= kSilenceShortest) {
      if (i > 0) silence.Start += kSilenceKeptSound;
      if (j < n) silence.End -= kSilenceKeptSound;
      silences.push_back(silence);
    }
    i = j;
  }
  return silences;
}

}  // namespace pelmorant
