/*
 * Adds up the heights of the rail's visible items and compares the sums with the space there is,
 * to place the bars and to show or hide labels.
 */
#include "viewmodels/main/RailFit.h"

#include <optional>

namespace pelmorant::RailFit {
namespace {

constexpr double kLabelledItemHeight = 64;

// A given height replaces each item's own, but margins still count: frame 10 and two visible items
// with margins of 2 and 2 need 10 + 2 * 68 = 146.
double Sum(double frame, std::span<const Item> items, std::optional<double> height) {
  double total = frame;
  for (const Item& item : items) {
    if (item.Visible) total += height.value_or(item.Height) + item.MarginTop + item.MarginBottom;
  }
  return total;
}

}  // namespace

double Needed(double frame, std::span<const Item> items) { return Sum(frame, items, std::nullopt); }

double LabelledNeeded(double frame, std::span<const Item> items) { return Sum(frame, items, kLabelledItemHeight); }

bool BarsBeside(double barsHeight, double available, double needed) { return barsHeight > 0 && available < needed; }

bool ShowsLabels(bool compact, double available, double labelledNeeded) {
  return !compact && (available <= 0 || available >= labelledNeeded);
}

}  // namespace pelmorant::RailFit
