// The timeline control's geometry: the display list of a redraw and the hit tests over it.
#include "viewmodels/edit/EditTimelineLayout.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "model/edit/TimeSums.h"
#include "model/time/Ticks.h"

namespace pelmorant {
namespace {

using M = EditTimelineMetrics;

// In seconds and ascending: RulerStepSeconds takes the first step that is wide enough, so the
// order matters.
constexpr std::array kRulerSteps{0.1,  0.2,  0.5,   1.0,   2.0,   5.0,   10.0,   15.0,
                                 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0};
// The least distance in pixels between two ruler ticks, as long as some step in the table reaches
// it.
constexpr double kShortestTickSpan = 64;

double Seconds(TimeSpan time) { return double(time.count()) / double(kTicksPerSecond); }

void LayOutRuler(EditTimelineLayout& layout, const EditTimelineScale& scale) {
  const double lengthSeconds = Seconds(scale.Shown.Length);
  const double perSecond = lengthSeconds > 0 ? scale.Width / lengthSeconds : 0;
  // A range or control without extent gives no usable scale, so the ruler stays empty; the negated
  // test also catches NaN.
  if (!(perSecond > 0) || !std::isfinite(perSecond)) return;
  const double step = RulerStepSeconds(perSecond);
  // The first tick at or after the start: 2.3 s with a step of 0.5 gives ceil(4.6) = 5, so 2.5 s.
  // The tiny subtraction keeps a tick that falls exactly on the start when the division lands a
  // hair above the whole number.
  const double first = std::ceil(Seconds(scale.Shown.Start) / step - 0.000000001);
  if (!std::isfinite(first)) return;
  // At most one tick per canvas pixel, which bounds the loop even when the largest step is still
  // too narrow.
  const double mostTicks = std::max(1.0, std::floor(layout.CanvasWidth));
  for (std::int64_t k = static_cast<std::int64_t>(first); double(layout.Ticks.size()) < mostTicks; ++k) {
    // Each time is computed from k instead of adding up steps, so errors do not accumulate;
    // rounding to milliseconds turns 0.30000000000000004 into 0.3.
    const double seconds = std::round(double(k) * step * 1000) / 1000;
    const TimeSpan time = RoundedTicks(seconds * double(kTicksPerSecond));
    const double x = scale.XOf(time);
    if (!std::isfinite(x) || x > layout.CanvasWidth) break;
    layout.Ticks.push_back({x, time, RulerLabel(time)});
  }
}

}  // namespace

TimelineBox TimelineRow::NameBox() const {
  return {0, Top + (Height - M::kNameHeight) / 2, M::kNameWidth, M::kNameHeight};
}

const TimelineRow* EditTimelineLayout::RowAt(double y) const {
  for (const TimelineRow& row : Rows) {
    // The top edge belongs to the row and the bottom edge does not. A point in the gap between
    // rows finds none.
    if (y >= row.Top && y < row.Top + row.Height) return &row;
  }
  return nullptr;
}

const TimelineRow* EditTimelineLayout::RowOf(const std::string& trackId) const {
  for (const TimelineRow& row : Rows) {
    if (row.Track->Id == trackId) return &row;
  }
  return nullptr;
}

// Tests the drawn boxes, so it can find a block in its minimum width where HitTestTimeline, which
// goes by time, finds no segment. The first block in layout order wins. The pointer goes into
// Blocks and holds only until that list changes.
const TimelineBlock* EditTimelineLayout::BlockAt(double x, double y) const {
  for (const TimelineBlock& block : Blocks) {
    if (block.Box.Holds(x, y)) return &block;
  }
  return nullptr;
}

// At 100 pixels per second, 0.5 s spans 50 pixels and is too narrow, so the step is 1 s. Below 64
// / 3600 pixels per second no step is wide enough and the hour is used.
double RulerStepSeconds(double pixelsPerSecond) {
  for (const double step : kRulerSteps) {
    if (step * pixelsPerSecond >= kShortestTickSpan) return step;
  }
  return kRulerSteps.back();
}

// From one hour on the label has hours and no fraction: 3725 s is "1:02:05". Below that, tenths
// are cut off, not rounded, and shown only when the milliseconds are not 0: 12.34 s is "0:12.3"
// and 12.05 s is "0:12.0".
std::string RulerLabel(TimeSpan time) {
  const std::int64_t ticks = time.count();
  const std::int64_t seconds = ticks / kTicksPerSecond;
  if (seconds >= 3600) return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
  const std::int64_t milliseconds = ticks / kTicksPerMillisecond % 1000;
  if (milliseconds != 0) return fmt::format("{}:{:02}.{}", seconds / 60, seconds % 60, milliseconds / 100);
  return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

TimelineBox TimelineBlockBox(const EditTimelineScale& scale, double canvasWidth, TimeSpan start, TimeSpan end,
                             double top, double height) {
  // Both sides are clipped to the visible lane, so a segment that began before the shown range
  // starts at the header's edge.
  const double left = std::max(EditTimelineScale::kHeaderWidth, scale.XOf(start));
  const double right = std::min(canvasWidth, scale.XOf(end));
  // The 2 pixels at the top and the 4 off the height leave an equal margin above and below. The
  // minimum width is applied after clipping, so a short block at the right end may reach past the
  // canvas.
  return {left, top + 2, std::max(M::kMinimumBlockWidth, right - left), height - 4};
}

EditTimelineLayout LayOutEditTimeline(const std::vector<std::shared_ptr<EditTrackItem>>& tracks,
                                      const EditTimelineScale& scale, double canvasWidth) {
  EditTimelineLayout layout;
  layout.CanvasWidth = canvasWidth;
  LayOutRuler(layout, scale);
  double top = M::kRulerHeight;
  for (const std::shared_ptr<EditTrackItem>& track : tracks) {
    const double height = M::RowHeight(track->Kind);
    // This reference is used only within this pass, because the next emplace_back may move the
    // rows.
    const TimelineRow& row = layout.Rows.emplace_back(
        TimelineRow{track, top, height, {EditTimelineScale::kHeaderWidth, top, scale.Width, height}});
    if (row.Track->Segments) {
      for (const EditSegmentItem& segment : *row.Track->Segments) {
        // Segments wholly outside the shown range get no block. One that ends exactly at the
        // header's edge still passes and is drawn at the minimum width.
        if (scale.XOf(segment.End()) < EditTimelineScale::kHeaderWidth || scale.XOf(segment.Start) > canvasWidth)
          continue;
        // The block points at the track's own segment instead of copying it, so the layout is
        // valid only while that segment list stays unchanged.
        layout.Blocks.push_back(
            {&segment, TimelineBlockBox(scale, canvasWidth, segment.Start, segment.End(), top, height)});
      }
    }
    top += height + M::kRowGap;
  }
  // The strip lies below the last row and its gap, or directly below the ruler when there are no
  // tracks.
  layout.StripTop = top;
  layout.Height = top + M::kStripHeight + M::kRowGap;
  return layout;
}

TimelinePlayhead PlaceTimelinePlayhead(const EditTimelineScale& scale, double canvasWidth, double controlHeight,
                                       TimeSpan playhead) {
  const double x = scale.XOf(playhead);
  // The line is 2 pixels wide and centred on x, so a pixel of tolerance on each side keeps it
  // visible when it stands exactly on an edge.
  const bool visible = x >= EditTimelineScale::kHeaderWidth - 1 && x <= canvasWidth + 1;
  return {visible, x, {x - 1, 0, 2, std::max(0.0, controlHeight - 4)}};
}

std::vector<TimelineGhost> LayOutGhosts(const EditDropTarget& target, const EditTimelineLayout& layout,
                                        const EditTimelineScale& scale) {
  std::vector<TimelineGhost> ghosts;
  if (!target.Places) return ghosts;
  for (const EditDropPlace& place : *target.Places) {
    // A place without a track id, or with an id that no row has, is drawn on the strip below the
    // rows.
    const TimelineRow* row = place.TrackId ? layout.RowOf(*place.TrackId) : nullptr;
    const double top = row ? row->Top : layout.StripTop;
    const double height = row ? row->Height : M::kStripHeight;
    const TimeSpan end = SaturatingTimeSum(place.Start, place.Length);
    // The same box function as for real blocks, so a ghost covers the area its block would take.
    // Allowed is one answer for the whole drop and is repeated on each ghost.
    ghosts.push_back({TimelineBlockBox(scale, layout.CanvasWidth, place.Start, end, top, height), target.Allowed});
  }
  return ghosts;
}

bool PastDragThreshold(TimelinePoint from, TimelinePoint to) {
  // Each axis is tested on its own: a diagonal move that stays under the threshold both ways is
  // not yet a drag.
  return std::abs(to.X - from.X) >= M::kDragThreshold || std::abs(to.Y - from.Y) >= M::kDragThreshold;
}

std::optional<TrimEdge> EdgeAt(const EditTimelineScale& scale, const EditSegmentItem& segment, double x) {
  const double left = scale.XOf(segment.Start);
  const double right = scale.XOf(segment.End());
  // At most a third of the block per edge, so a middle part stays free for moving: 12 pixels give
  // at most 4 at each end. The positions are not clipped, so an edge scrolled far out of view is
  // not grabbed at the visible border.
  const double grab = std::min((right - left) / 3, M::kLongestGrab);
  if (x - left < grab) return TrimEdge::Start;
  if (right - x < grab) return TrimEdge::End;
  return std::nullopt;
}

// Decides in order: ruler, header or no row, segment, then empty row. A press on a row's header
// gives Elsewhere with that row; one in a gap or on the strip gives Elsewhere with a null row.
TimelineHit HitTestTimeline(const EditTimelineLayout& layout, const EditTimelineScale& scale, double x, double y) {
  if (y < M::kRulerHeight) return {TimelineSpot::Ruler};
  const TimelineRow* row = layout.RowAt(y);
  if (x < EditTimelineScale::kHeaderWidth || !row) return {TimelineSpot::Elsewhere, row};
  const TimeSpan time = scale.TimeAt(x);
  if (row->Track->Segments) {
    for (const EditSegmentItem& segment : *row->Track->Segments) {
      // The end is excluded, so where two segments meet, the shared instant belongs to the later
      // one. The segment returned is a pointer into the track's list.
      if (segment.Start <= time && time < segment.End()) {
        return {TimelineSpot::Segment, row, &segment, EdgeAt(scale, segment, x)};
      }
    }
  }
  return {TimelineSpot::Row, row};
}

}  // namespace pelmorant
