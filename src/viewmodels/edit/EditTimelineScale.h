#pragma once

#include "model/time/TimeSpan.h"
#include "viewmodels/edit/EditState.h"

namespace pelmorant {

// A number of ticks as a time, rounded half to even and held within 64 bits.
TimeSpan RoundedTicks(double ticks);

// The x of `time` on a timeline `width` pixels wide that shows `shown` (0 at its start).
double EditRangeX(const EditTimeRange& shown, TimeSpan time, double width);
// The time at `x` on that timeline, not clamped; the start for a non-finite x or width.
TimeSpan EditRangeTime(const EditTimeRange& shown, double x, double width);

// Where times lie on the timeline control: its header column comes first, then the shown stretch
// of time over `Width` pixels. Times before zero or past the edit length lie off the drawn edit.
struct EditTimelineScale {
  // The header column: time `Shown.Start` lies at this x.
  static constexpr double kHeaderWidth = 96;

  EditTimeRange Shown;
  // The timeline's width: the canvas's width less the header column, at least 1.
  double Width = 1;
  TimeSpan EditLength{};

  // The x of a time on the canvas.
  double XOf(TimeSpan time) const { return EditRangeX(Shown, time, Width) + kHeaderWidth; }
  // The time under an x of the canvas, clamped to the edit's length: for hit tests and scrubbing.
  TimeSpan TimeAt(double x) const;
  // The time under an x, not clamped and maybe negative (zero when the scale is not positive): for
  // drags and drops, so that a grip keeps its offset near the ends.
  TimeSpan FreeTimeAt(double x) const;
  // XOf(1 s) - XOf(0).
  double PixelsPerSecond() const;
  // The time 8 pixels span: the snap distance; zero with Alt held or when the scale is not positive.
  TimeSpan SnapWithin(bool altDown) const;
};

}  // namespace pelmorant
