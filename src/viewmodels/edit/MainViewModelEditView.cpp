// The video editor's timeline view: which stretch of time it shows, zoom, scroll and the mapping
// between times and pixels. Times add and convert saturating; a non-finite or non-positive
// width, factor or offset from the control changes nothing.
#include <algorithm>
#include <cmath>

#include "model/core/Rounding.h"
#include "model/edit/TimeSums.h"
#include "model/time/Ticks.h"
#include "viewmodels/edit/EditTimelineScale.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

// The fitted view is at least ten seconds long, so an empty or very short edit still has a usable
// scale.
constexpr std::int64_t kShortestFit = 10 * kTicksPerSecond;

}  // namespace

// Leaves a tenth of the edit's length free after its end: an edit of 60 s fits in 66 s, while one
// of 4 s gets the minimum of 10 s.
TimeSpan MainViewModel::EditFitLength() const {
  const double fit = std::floor(double(EditLength().count()) * 1.1);
  const TimeSpan length(SaturatingCast<std::int64_t>(fit));
  return length.count() > kShortestFit ? length : TimeSpan(kShortestFit);
}

// The latest start leaves an eleventh of the view free after the end of the edit. For an edit of
// 60 s and a view of 11 s it is 60 - 10 = 50 s, which shows 50 s to 61 s. When the view is longer
// than the edit the latest start can be negative, and zero is used.
TimeSpan MainViewModel::ClampEditStart(TimeSpan start, TimeSpan length) const {
  const TimeSpan latest = SaturatingTimeDifference(EditLength(), RoundedTicks(double(length.count()) / 1.1));
  if (start > latest) return latest > TimeSpan::zero() ? latest : TimeSpan::zero();
  if (start < TimeSpan::zero()) return TimeSpan::zero();
  return start;
}

// A stored zoom counts only for the project it was made in. It is limited again on every read,
// because the edit may have become shorter since it was stored.
EditTimeRange MainViewModel::EditTimelineShown() const {
  const std::optional<Project> open = OpenProject();
  if (edit_.Zoom && open && edit_.Zoom->ProjectId == open->Id) {
    const TimeSpan length = std::min(edit_.Zoom->Length, EditFitLength());
    return {ClampEditStart(edit_.Zoom->Start, length), length};
  }
  return {TimeSpan::zero(), EditFitLength()};
}

bool MainViewModel::CanFitEdit() const {
  const EditTimeRange shown = EditTimelineShown();
  return EditLength() > TimeSpan::zero() && !(shown.Start == TimeSpan::zero() && shown.Length == EditFitLength());
}

double MainViewModel::EditTimeToX(TimeSpan time, double width) const {
  return EditRangeX(EditTimelineShown(), time, width);
}

// Adds no limit to the edit's length, unlike EditXToTime, so zooming can also be anchored in the
// free space after the end.
TimeSpan MainViewModel::EditTimeUnder(double x, double width) const {
  return EditRangeTime(EditTimelineShown(), x, width);
}

TimeSpan MainViewModel::EditXToTime(double x, double width) const {
  if (!std::isfinite(width) || !(width > 0)) return TimeSpan::zero();
  return ClampToEditLength(EditTimeUnder(x, width));
}

// Keeps the time under the pointer in place. With 0 s to 66 s shown and the pointer in the middle,
// the anchor is 33 s; a factor of 2 gives a length of 33 s and a start of 33 - 16.5 = 16.5 s.
void MainViewModel::ZoomEditTimeline(double factor, double x, double width) {
  CheckThread("ZoomEditTimeline");
  if (!std::isfinite(factor) || !std::isfinite(x) || !std::isfinite(width) || !(width > 0) || !(factor > 0)) return;
  const TimeSpan anchor = EditTimeUnder(x, width);
  // The closest zoom shows ten frames. The clamp below needs this to stay within the fitted
  // length, which holds from one frame per second upwards, as that length is at least ten seconds.
  const double shortest = 10.0 * double(kTicksPerSecond) / screen_.Settings.Valid().FramesPerSecond;
  const double length =
      std::clamp(double(EditTimelineShown().Length.count()) / factor, shortest, double(EditFitLength().count()));
  SetEditZoom(RoundedTicks(length), SaturatingTimeDifference(anchor, RoundedTicks(length * (x / width))));
}

// The distance is taken as a share of the width: 60 of 600 pixels moves a view of 66 s by 6.6 s.
// SetEditZoom stops it at both ends.
void MainViewModel::ScrollEditTimeline(double dx, double width) {
  CheckThread("ScrollEditTimeline");
  if (!std::isfinite(dx) || !std::isfinite(width) || !(width > 0)) return;
  const EditTimeRange shown = EditTimelineShown();
  SetEditZoom(shown.Length, SaturatingTimeSum(shown.Start, RoundedTicks(double(shown.Length.count()) * (dx / width))));
}

// Without a stored zoom EditTimelineShown falls back to the fitted length, which then follows the
// edit as it grows or shrinks.
void MainViewModel::FitEditTimeline() {
  CheckThread("FitEditTimeline");
  edit_.Zoom.reset();
  Notify({"EditTimelineShown", "CanFitEdit"});
}

// Scrolls only when the time is out of view, and keeps the zoom. A time to the left lands a tenth
// of the way in, one to the right nine tenths: with 10 s to 20 s shown, 25 s moves the start to 16
// s.
void MainViewModel::ShowEditTime(TimeSpan time) {
  CheckThread("ShowEditTime");
  const EditTimeRange shown = EditTimelineShown();
  const double length = double(shown.Length.count());
  if (time < shown.Start) {
    SetEditZoom(shown.Length, SaturatingTimeDifference(time, RoundedTicks(length / 10.0)));
  } else if (time > SaturatingTimeSum(shown.Start, shown.Length)) {
    SetEditZoom(shown.Length, SaturatingTimeDifference(time, RoundedTicks(length * 0.9)));
  }
}

// Only the start is limited here; the length is stored as given and EditTimelineShown caps it.
// Without an open project nothing is stored.
void MainViewModel::SetEditZoom(TimeSpan length, TimeSpan start) {
  CheckThread("SetEditZoom");
  const std::optional<Project> open = OpenProject();
  if (!open) return;
  edit_.Zoom = EditState::StoredZoom{open->Id, length, ClampEditStart(start, length)};
  Notify({"EditTimelineShown", "CanFitEdit"});
}

}  // namespace pelmorant
