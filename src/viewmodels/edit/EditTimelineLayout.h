#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/edit/EditKinds.h"
#include "viewmodels/edit/EditDropTarget.h"
#include "viewmodels/edit/EditTimelineScale.h"
#include "viewmodels/edit/EditTrackItem.h"

namespace pelmorant {

// A rectangle of the timeline's canvas, in device-independent pixels.
struct TimelineBox {
  double Left = 0;
  double Top = 0;
  double Width = 0;
  double Height = 0;
  double Right() const { return Left + Width; }
  double Bottom() const { return Top + Height; }
  bool Holds(double x, double y) const { return x >= Left && x < Right() && y >= Top && y < Bottom(); }
  friend bool operator==(const TimelineBox&, const TimelineBox&) = default;
};

// The geometry of the timeline control: the ruler band, the rows, the new-track strip.
struct EditTimelineMetrics {
  static constexpr double kRulerHeight = 24;
  static constexpr double kVideoRowHeight = 48;
  static constexpr double kAudioRowHeight = 30;
  static constexpr double kRowGap = 4;
  static constexpr double kStripHeight = 34;
  static constexpr double kTickTop = 16;
  static constexpr double kTickHeight = 8;
  static constexpr double kLabelOffset = 3;
  static constexpr double kMinimumBlockWidth = 4;
  static constexpr double kNameWidth = 44;
  static constexpr double kNameHeight = 16;
  static constexpr double kButtonHeight = 20;
  // A press becomes a drag once the pointer moved this far along x or along y.
  static constexpr double kDragThreshold = 4;
  // A block's edge grab zone: a third of its width, at most this.
  static constexpr double kLongestGrab = 6;

  static double RowHeight(TrackKind kind) { return kind == TrackKind::Audio ? kAudioRowHeight : kVideoRowHeight; }
};

// One ruler tick with its label.
struct TimelineTick {
  double X = 0;
  TimeSpan Time{};
  std::string Label;
  friend bool operator==(const TimelineTick&, const TimelineTick&) = default;
};

// One track row as drawn.
struct TimelineRow {
  std::shared_ptr<const EditTrackItem> Track;
  double Top = 0;
  double Height = 0;
  // The row's background, right of the header column, as wide as the timeline.
  TimelineBox Band;
  // Where its name lies in the header column.
  TimelineBox NameBox() const;
};

// One segment block as drawn: clipped to the visible timeline, never narrower than 4.
struct TimelineBlock {
  const EditSegmentItem* Segment = nullptr;
  TimelineBox Box;
};

// The display list of one redraw: what the painter draws and the hit tests read.
struct EditTimelineLayout {
  double CanvasWidth = 0;
  std::vector<TimelineTick> Ticks;
  std::vector<TimelineRow> Rows;
  std::vector<TimelineBlock> Blocks;
  // The new-track strip: its top, directly under the last row's gap.
  double StripTop = EditTimelineMetrics::kRulerHeight;
  // The control's height: the strip's bottom + 4.
  double Height = 0;

  // The row whose band holds y; none above the first row, in the gaps and below the last row.
  const TimelineRow* RowAt(double y) const;
  // The row of a track id; none for a track not drawn.
  const TimelineRow* RowOf(const std::string& trackId) const;
  // The drawn block under a point, for tool tips.
  const TimelineBlock* BlockAt(double x, double y) const;
};

// The ruler's step: the first of 0.1 s .. 3600 s that spans 64 pixels at `pixelsPerSecond`, else
// 3600 s.
double RulerStepSeconds(double pixelsPerSecond);
// "h:mm:ss" from an hour on, else "m:ss.f" with a fraction of a second, else "m:ss".
std::string RulerLabel(TimeSpan time);

// Lays the timeline out over a canvas `canvasWidth` wide (the scale's width is that less the
// header column). The ruler ends at the canvas's right edge, at a non-finite x or after one tick
// per pixel; blocks wholly outside the visible range are left out.
EditTimelineLayout LayOutEditTimeline(const std::vector<std::shared_ptr<EditTrackItem>>& tracks,
                                      const EditTimelineScale& scale, double canvasWidth);

// The stretch from `start` to `end` as a block of the timeline: clipped to x 96 .. the canvas's
// width, never narrower than 4, in the band `top` .. `top + height` less 2 above and below.
TimelineBox TimelineBlockBox(const EditTimelineScale& scale, double canvasWidth, TimeSpan start, TimeSpan end,
                             double top, double height);

// The playhead: shown while 95 <= x <= the canvas's width + 1.
struct TimelinePlayhead {
  bool Visible = false;
  double X = 0;
  // The line: 2 wide from x - 1, as high as the control less 4 (never negative).
  TimelineBox Line;
  friend bool operator==(const TimelinePlayhead&, const TimelinePlayhead&) = default;
};
TimelinePlayhead PlaceTimelinePlayhead(const EditTimelineScale& scale, double canvasWidth, double controlHeight,
                                       TimeSpan playhead);

// One ghost block: where a drop, move or trim would put a block.
struct TimelineGhost {
  TimelineBox Box;
  bool Allowed = false;
  friend bool operator==(const TimelineGhost&, const TimelineGhost&) = default;
};
// The ghosts of a target: each place on its track's row, or in the new-track strip for a new
// track or a track not drawn; clipped as blocks are.
std::vector<TimelineGhost> LayOutGhosts(const EditDropTarget& target, const EditTimelineLayout& layout,
                                        const EditTimelineScale& scale);

// A point of the canvas.
struct TimelinePoint {
  double X = 0;
  double Y = 0;
  friend bool operator==(const TimelinePoint&, const TimelinePoint&) = default;
};
// Whether a press at `from` became a drag at `to`: 4 pixels or more along x or along y.
bool PastDragThreshold(TimelinePoint from, TimelinePoint to);

// A segment being moved: its track when the drag began (kept while the pointer is over no row),
// the time under the pointer at the press less the segment's start, and the press.
struct EditSegmentDrag {
  std::string SegmentId;
  std::string TrackId;
  TimeSpan Grip{};
  TimelinePoint From;
  bool Moving = false;
  friend bool operator==(const EditSegmentDrag&, const EditSegmentDrag&) = default;
};

// A segment's edge being trimmed: the time under the pointer at the press less the edge's time.
struct EditEdgeDrag {
  std::string SegmentId;
  TrimEdge Edge = TrimEdge::Start;
  TimeSpan Grip{};
  TimelinePoint From;
  bool Moving = false;
  friend bool operator==(const EditEdgeDrag&, const EditEdgeDrag&) = default;
};

// What a press at a point meets.
enum class TimelineSpot : std::int32_t {
  // The ruler band: scrubbing.
  Ruler,
  // A segment of a row, right of the header column.
  Segment,
  // A row where no segment lies under the pointer.
  Row,
  // The header column, a gap, the strip or below the rows.
  Elsewhere,
};
struct TimelineHit {
  TimelineSpot Spot = TimelineSpot::Elsewhere;
  const TimelineRow* Row = nullptr;
  const EditSegmentItem* Segment = nullptr;
  // The grabbed edge of the segment, when the point lies in one of its grab zones.
  std::optional<TrimEdge> Edge;
};
TimelineHit HitTestTimeline(const EditTimelineLayout& layout, const EditTimelineScale& scale, double x, double y);

// The edge of `segment` whose grab zone holds x: a third of the block's width, at most 6, inside
// each end; the start wins when both do.
std::optional<TrimEdge> EdgeAt(const EditTimelineScale& scale, const EditSegmentItem& segment, double x);

}  // namespace pelmorant
