/*
 * Checks how the edit timeline is laid out and how pointer positions are read back from it.
 * LayOutEditTimeline turns the tracks and an EditTimelineScale into rows, segment blocks, ruler
 * ticks and a strip below the rows. Hit tests and drop ghosts then work on that layout together
 * with the scale it was made from, while the playhead and the edge zones need the scale alone.
 * Most tests use a canvas 736 wide: 96 for the header column and 640 for ten seconds, which makes
 * 64 pixels a second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/time/Ticks.h"
#include "viewmodels/edit/EditTimelineLayout.h"
#include "viewmodels/edit/EditTimelineRowPlace.h"

namespace pelmorant {
namespace {

// Rounds to the nearest tick, because a value such as 0.3 has no exact binary form and cutting it
// off could land one tick too low.
TimeSpan LayoutSeconds(double seconds) { return TimeSpan(std::llround(seconds * double(kTicksPerSecond))); }

// A timeline canvas `canvasWidth` wide showing `length` seconds from `start`, of an edit 60 s long.
EditTimelineScale LayoutScale(double canvasWidth, double length, double start = 0, double editLength = 60) {
  // The scale takes the width of the timeline alone, so the 96 pixels of the header column come
  // off the canvas width.
  return {{LayoutSeconds(start), LayoutSeconds(length)}, canvasWidth - 96, LayoutSeconds(editLength)};
}

// Sets only what the layout tests need; the other fields keep their defaults.
EditSegmentItem LayoutSegment(std::string id, double start, double length) {
  EditSegmentItem segment;
  segment.Id = std::move(id);
  segment.Start = LayoutSeconds(start);
  segment.Length = LayoutSeconds(length);
  return segment;
}

std::shared_ptr<EditTrackItem> LayoutTrack(std::string id, TrackKind kind, std::vector<EditSegmentItem> segments = {}) {
  auto track = std::make_shared<EditTrackItem>();
  track->Id = id;
  track->Name = id;
  track->Kind = kind;
  // An empty list is still a real list here, so `Segments` is not null even for a track without
  // segments.
  track->Segments = std::make_shared<const std::vector<EditSegmentItem>>(std::move(segments));
  return track;
}

// The ruler takes the first 24 pixels. A video row is 48 high, an audio row 30, and each is
// followed by a gap of 4: 24 + 48 + 4 = 76, then 76 + 30 + 4 = 110 for the strip. The total height
// is the strip's top plus 38, also without tracks.
TEST(EditTimelineLayoutTest, RowsStackUnderTheRulerWithTheStripBelow) {
  struct Case {
    std::vector<TrackKind> Kinds;
    std::vector<double> Tops;
    std::vector<double> Heights;
    double StripTop;
    double Height;
  };
  const Case cases[] = {
      {{}, {}, {}, 24, 62},
      {{TrackKind::Video, TrackKind::Audio}, {24, 76}, {48, 30}, 110, 148},
      {{TrackKind::Audio, TrackKind::Audio, TrackKind::Video}, {24, 58, 92}, {30, 30, 48}, 144, 182},
  };
  for (const Case& c : cases) {
    std::vector<std::shared_ptr<EditTrackItem>> tracks;
    for (const TrackKind kind : c.Kinds) tracks.push_back(LayoutTrack("T" + std::to_string(tracks.size()), kind));
    const EditTimelineLayout layout = LayOutEditTimeline(tracks, LayoutScale(736, 10), 736);
    ASSERT_EQ(layout.Rows.size(), c.Kinds.size());
    for (std::size_t i = 0; i < c.Kinds.size(); ++i) {
      EXPECT_EQ(layout.Rows[i].Top, c.Tops[i]);
      EXPECT_EQ(layout.Rows[i].Height, c.Heights[i]);
      EXPECT_EQ(layout.Rows[i].Band, (TimelineBox{96, c.Tops[i], 640, c.Heights[i]}));
      // The name is 16 high and centred in its row, so it starts 16 below the top of a video row
      // and 7 below that of an audio row.
      EXPECT_EQ(layout.Rows[i].NameBox().Top, c.Tops[i] + (c.Heights[i] - 16) / 2);
    }
    EXPECT_EQ(layout.StripTop, c.StripTop);
    EXPECT_EQ(layout.Height, c.Height);
  }
}

// A band includes its top edge and excludes its bottom edge: the video row covers 24 up to, but
// not including, 72. The gap from 72 to 76 belongs to no row, and RowAt returns null there.
TEST(EditTimelineLayoutTest, RowAtFindsBandsButNotGapsRulerOrStrip) {
  const EditTimelineLayout layout = LayOutEditTimeline(
      {LayoutTrack("V", TrackKind::Video), LayoutTrack("A", TrackKind::Audio)}, LayoutScale(736, 10), 736);
  const struct {
    double Y;
    const char* Track;
  } cases[] = {{0, nullptr}, {23.9, nullptr}, {24, "V"},      {71.9, "V"},    {72, nullptr}, {75.9, nullptr},
               {76, "A"},    {105.9, "A"},    {106, nullptr}, {110, nullptr}, {500, nullptr}};
  for (const auto& c : cases) {
    const TimelineRow* row = layout.RowAt(c.Y);
    EXPECT_EQ(row ? row->Track->Id : std::string("none"), c.Track ? c.Track : "none") << c.Y;
  }
}

TEST(EditTimelineLayoutTest, BlocksAreClippedToTheVisibleTimelineAndAtLeastFourWide) {
  // 640 pixels show 10 s from 5 s: 64 pixels a second, 5 s at x 96, 15 s at x 736.
  struct Case {
    double Start;
    double Length;
    bool Drawn;
    TimelineBox Box;
  };
  // A block starts at 96 + (start - 5) * 64, so 6 s gives 160, and 2 s of length give 128. Its box
  // is inset by 2 in the 48 pixel row, hence top 26 and height 44. The segment from 2 to 7 s loses
  // the three seconds before the visible range. For the shortest one, 0.01 s would be 0.64 pixels.
  const Case cases[] = {
      {6, 2, true, {160, 26, 128, 44}},    // wholly inside
      {2, 5, true, {96, 26, 128, 44}},     // starts before the visible range
      {13, 10, true, {608, 26, 128, 44}},  // ends after it: cut at the canvas's edge
      {8, 0.01, true, {288, 26, 4, 44}},   // a few ticks long: still 4 wide
      {0, 4.9, false, {}},                 // wholly left
      {15.1, 3, false, {}},                // wholly right
  };
  for (const Case& c : cases) {
    const auto track = LayoutTrack("V", TrackKind::Video, {LayoutSegment("S", c.Start, c.Length)});
    const EditTimelineLayout layout = LayOutEditTimeline({track}, LayoutScale(736, 10, 5), 736);
    ASSERT_EQ(layout.Blocks.size(), c.Drawn ? 1u : 0u) << c.Start;
    if (!c.Drawn) continue;
    // Compares addresses: a block points at the element in the track's own list, not at a copy, so
    // that list must live as long as the layout is used.
    EXPECT_EQ(layout.Blocks[0].Segment, &(*track->Segments)[0]);
    EXPECT_NEAR(layout.Blocks[0].Box.Left, c.Box.Left, 1e-6) << c.Start;
    EXPECT_NEAR(layout.Blocks[0].Box.Width, c.Box.Width, 1e-6) << c.Start;
    EXPECT_EQ(layout.Blocks[0].Box.Top, c.Box.Top);
    EXPECT_EQ(layout.Blocks[0].Box.Height, c.Box.Height);
  }
}

// The step is the smallest one offered that covers 64 pixels: 50 s over 640 pixels are 12.8 a
// second, so 5 s is just enough. The first tick is the start rounded up to a whole step, 12.3 to
// 15 and 0.25 to 0.3.
TEST(EditTimelineLayoutTest, RulerStepsSpanAtLeast64PixelsAndStartOnAWholeStep) {
  struct Case {
    double Length;
    double Start;
    double Step;
    double FirstTick;
    const char* FirstLabel;
  };
  const Case cases[] = {
      {10, 0, 1, 0, "0:00"},          {100, 0, 10, 0, "0:00"},
      {4 * 3600, 0, 1800, 0, "0:00"}, {100 * 3600, 0, 3600, 0, "0:00"},
      {50, 12.3, 5, 15, "0:15"},      {1, 0.25, 0.1, 0.3, "0:00.3"},
      {10, 3, 1, 3, "0:03"},
  };
  for (const Case& c : cases) {
    // The edit is a million seconds long, more than the longest visible range in the table, which
    // is 360,000 s.
    const EditTimelineScale scale = LayoutScale(736, c.Length, c.Start, 1e6);
    EXPECT_EQ(RulerStepSeconds(640 / c.Length), c.Step) << c.Length;
    const EditTimelineLayout layout = LayOutEditTimeline({}, scale, 736);
    ASSERT_FALSE(layout.Ticks.empty()) << c.Length;
    EXPECT_EQ(layout.Ticks[0].Time, LayoutSeconds(c.FirstTick)) << c.Length;
    EXPECT_EQ(layout.Ticks[0].Label, c.FirstLabel) << c.Length;
    EXPECT_NEAR(layout.Ticks[0].X, scale.XOf(LayoutSeconds(c.FirstTick)), 1e-9);
    for (const TimelineTick& tick : layout.Ticks) EXPECT_LE(tick.X, 736);
    // The 100 hour case is left out: its step stays at 3600 s, which is just 6.4 pixels there.
    if (layout.Ticks.size() > 1 && c.Length < 3600 * 10) {
      EXPECT_GE(layout.Ticks[1].X - layout.Ticks[0].X, 64 - 1e-9);
    }
  }
}

// A step of 3600 s is under a hundredth of a pixel here, and the range holds 87,600 of them, so
// the limit on the count is what keeps the ruler small.
TEST(EditTimelineLayoutTest, RulerEndsAfterOneTickAPixel) {
  // Ten years over 640 pixels: 3600 s steps are far narrower than a pixel.
  const EditTimelineLayout layout = LayOutEditTimeline({}, LayoutScale(736, 3650.0 * 86400, 0, 1e9), 736);
  // The limit follows the whole canvas width, header column included, and not the 640 pixels of
  // the timeline.
  EXPECT_EQ(layout.Ticks.size(), 736u);
  // A range of no length draws no ruler.
  EXPECT_TRUE(LayOutEditTimeline({}, LayoutScale(736, 0), 736).Ticks.empty());
}

// Whole seconds read as minutes and seconds, and a fraction adds one decimal that is cut, not
// rounded: 59.95 gives 0:59.9. Having a fraction selects this form even when the decimal is 0, so
// 0.001 reads 0:00.0 but 0 reads 0:00. From an hour on the tenths are dropped, as 36000.5 shows.
TEST(EditTimelineLayoutTest, RulerLabelsReadMinutesTenthsOrHours) {
  const struct {
    double Seconds;
    const char* Label;
  } cases[] = {{5, "0:05"},       {90, "1:30"},    {0.5, "0:00.5"},   {3720, "1:02:00"},     {0, "0:00"},
               {59.95, "0:59.9"}, {3599, "59:59"}, {3600, "1:00:00"}, {36000.5, "10:00:00"}, {0.001, "0:00.0"}};
  for (const auto& c : cases) EXPECT_EQ(RulerLabel(LayoutSeconds(c.Seconds)), c.Label) << c.Seconds;
}

// Both ends of the visible range count as visible: 5 s lies at 96 and 15 s at 736. X is worked out
// for a hidden playhead too, so 0 s gives 96 - 5 * 64 = -224. The line starts one pixel left of X
// and is 4 shorter than the height passed in.
TEST(EditTimelineLayoutTest, ThePlayheadShowsOnlyOverTheTimeline) {
  const struct {
    double Playhead;
    double Start;
    bool Visible;
    double X;
  } cases[] = {{5, 5, true, 96}, {0, 5, false, -224}, {15, 5, true, 736}, {20, 5, false, 1056}, {10, 5, true, 416}};
  for (const auto& c : cases) {
    const TimelinePlayhead playhead =
        PlaceTimelinePlayhead(LayoutScale(736, 10, c.Start), 736, 62, LayoutSeconds(c.Playhead));
    EXPECT_EQ(playhead.Visible, c.Visible) << c.Playhead;
    EXPECT_NEAR(playhead.X, c.X, 1e-6) << c.Playhead;
    EXPECT_NEAR(playhead.Line.Left, c.X - 1, 1e-6);
    EXPECT_EQ(playhead.Line.Height, 58);
  }
  // A height of 2 is less than those 4 pixels, and the line must end at 0 instead of a negative
  // height.
  EXPECT_EQ(PlaceTimelinePlayhead(LayoutScale(736, 10), 736, 2, {}).Line.Height, 0);
}

TEST(EditTimelineLayoutTest, GhostsLieOnTheirRowsOrInTheStripForANewTrack) {
  const auto video = LayoutTrack("V", TrackKind::Video);
  const auto audio = LayoutTrack("A", TrackKind::Audio);
  const EditTimelineScale scale = LayoutScale(736, 10);
  const EditTimelineLayout layout = LayOutEditTimeline({video, audio}, scale, 736);
  // The four places cover a normal row, a length below the minimum width, a new track without an
  // id, and an id that no row has.
  EditDropTarget target{true, LayoutSeconds(1),
                        std::make_shared<const std::vector<EditDropPlace>>(
                            std::vector<EditDropPlace>{{"V", LayoutSeconds(1), LayoutSeconds(2)},
                                                       {"A", LayoutSeconds(1), LayoutSeconds(0.001)},
                                                       {std::nullopt, LayoutSeconds(9), LayoutSeconds(5)},
                                                       {"gone", LayoutSeconds(-3), LayoutSeconds(2)}})};
  const std::vector<TimelineGhost> ghosts = LayOutGhosts(target, layout, scale);
  ASSERT_EQ(ghosts.size(), 4u);
  // Ghosts on a row follow the same rule as blocks: 2 pixels of inset and at least 4 wide. On the
  // audio row at 76 that gives top 78 and height 26. Unlike a block, a ghost out of view is still
  // returned, pushed to the nearest edge.
  EXPECT_EQ(ghosts[0].Box, (TimelineBox{160, 26, 128, 44}));
  EXPECT_EQ(ghosts[1].Box, (TimelineBox{160, 78, 4, 26}));
  // A new track in the strip, 30 high, cut at the canvas's edge.
  EXPECT_EQ(ghosts[2].Box, (TimelineBox{672, 112, 64, 30}));
  // A track not drawn shows in the strip too; left of the view the ghost stays at the header's edge.
  EXPECT_EQ(ghosts[3].Box, (TimelineBox{96, 112, 4, 30}));
  EXPECT_TRUE(ghosts[0].Allowed);
  // The flag is carried from the target to its ghosts, so a refused drop still shows where it
  // would go.
  target.Allowed = false;
  EXPECT_FALSE(LayOutGhosts(target, layout, scale)[0].Allowed);
  EXPECT_TRUE(LayOutGhosts(EditDropTarget{}, layout, scale).empty());
}

// The zone is the smaller of 6 pixels and a third of the width. A block of 12 pixels has zones of
// 4, one of 30 would have 10 and is held to 6. The limit itself is outside the zone, so offsets 4
// and 6 give no edge, and a middle part is left for grabbing the whole segment.
TEST(EditTimelineLayoutTest, EdgeGrabZonesAreAThirdOfTheBlockAtMostSixPixels) {
  // 64 pixels a second from x 96.
  const EditTimelineScale scale = LayoutScale(736, 10);
  const struct {
    double Length;  // seconds: 12 and 30 pixels
    double Offset;  // from the block's left
    std::optional<TrimEdge> Edge;
  } cases[] = {{12.0 / 64, 0, TrimEdge::Start}, {12.0 / 64, 3.9, TrimEdge::Start}, {12.0 / 64, 4, std::nullopt},
               {12.0 / 64, 8.1, TrimEdge::End}, {12.0 / 64, 7.9, std::nullopt},    {30.0 / 64, 5.9, TrimEdge::Start},
               {30.0 / 64, 6, std::nullopt},    {30.0 / 64, 24.1, TrimEdge::End},  {30.0 / 64, 23.9, std::nullopt}};
  for (const auto& c : cases) {
    const EditSegmentItem segment = LayoutSegment("S", 1, c.Length);
    // The segment starts at 1 s, which is x 96 + 64 = 160.
    EXPECT_EQ(EdgeAt(scale, segment, 160 + c.Offset), c.Edge) << c.Length * 64 << " " << c.Offset;
  }
}

TEST(EditTimelineLayoutTest, APressBecomesADragAtFourPixelsAlongEitherAxis) {
  const struct {
    double Dx, Dy;
    bool Drag;
  } cases[] = {{3, 3, false}, {-3, -3, false}, {4, 0, true},     {0, 4, true},
               {-4, 0, true}, {0, -4, true},   {3.9, 3.9, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(PastDragThreshold({100, 50}, {100 + c.Dx, 50 + c.Dy}), c.Drag) << c.Dx << "," << c.Dy;
  }
}

// The segment covers x 160 to 288, with edge zones of 6 pixels, so 161 and 286 are edges and 200
// is not. At x 300 only the row is left. The ruler counts across the header column too, y 73 falls
// in the gap below the row, and y 90 in the strip.
TEST(EditTimelineLayoutTest, HitTestsTellRulerSegmentRowAndElsewhere) {
  const auto video = LayoutTrack("V", TrackKind::Video, {LayoutSegment("S", 1, 2)});
  const EditTimelineScale scale = LayoutScale(736, 10);
  const EditTimelineLayout layout = LayOutEditTimeline({video}, scale, 736);
  const struct {
    double X, Y;
    TimelineSpot Spot;
    const char* Segment;
    std::optional<TrimEdge> Edge;
  } cases[] = {{50, 10, TimelineSpot::Ruler, nullptr, {}},
               {200, 40, TimelineSpot::Segment, "S", {}},
               {161, 40, TimelineSpot::Segment, "S", TrimEdge::Start},
               {286, 40, TimelineSpot::Segment, "S", TrimEdge::End},
               {300, 40, TimelineSpot::Row, nullptr, {}},
               {50, 40, TimelineSpot::Elsewhere, nullptr, {}},
               {200, 73, TimelineSpot::Elsewhere, nullptr, {}},
               {200, 90, TimelineSpot::Elsewhere, nullptr, {}}};
  for (const auto& c : cases) {
    const TimelineHit hit = HitTestTimeline(layout, scale, c.X, c.Y);
    EXPECT_EQ(hit.Spot, c.Spot) << c.X << "," << c.Y;
    EXPECT_EQ(hit.Segment ? hit.Segment->Id : "", c.Segment ? c.Segment : "") << c.X << "," << c.Y;
    EXPECT_EQ(hit.Edge, c.Edge) << c.X << "," << c.Y;
  }
  // Over the header column the row at the pointer's height still counts.
  EXPECT_EQ(HitTestTimeline(layout, scale, 50, 40).Row, &layout.Rows[0]);
  // The pointer leads into the layout's own list, so it is valid only while that layout exists and
  // its blocks stay in place.
  EXPECT_EQ(layout.BlockAt(200, 40), &layout.Blocks[0]);
  EXPECT_EQ(layout.BlockAt(300, 40), nullptr);
}

// The snap distance is 8 pixels as time, 8 / 64 = 0.125 s, and passing true turns it off.
// FreeTimeAt follows the pointer anywhere, so x 32 gives -1 s; TimeAt limits the same value to the
// edit, from 0 to 6 s here.
TEST(EditTimelineLayoutTest, TimesUnderThePointerAndTheSnap) {
  const EditTimelineScale scale = LayoutScale(736, 10, 0, 6);
  EXPECT_EQ(scale.SnapWithin(false), LayoutSeconds(0.125));
  EXPECT_EQ(scale.SnapWithin(true), TimeSpan::zero());
  EXPECT_EQ(scale.FreeTimeAt(32), LayoutSeconds(-1));
  EXPECT_EQ(scale.TimeAt(32), TimeSpan::zero());
  EXPECT_EQ(scale.FreeTimeAt(96 + 640), LayoutSeconds(10));
  EXPECT_EQ(scale.TimeAt(96 + 640), LayoutSeconds(6));
  EXPECT_EQ(scale.TimeAt(96 + 32), LayoutSeconds(0.5));
  // A timeline of no width has no pixels per second to divide by, so the conversions return zero.
  const EditTimelineScale flat{{TimeSpan::zero(), LayoutSeconds(10)}, 0, LayoutSeconds(6)};
  EXPECT_EQ(flat.SnapWithin(false), TimeSpan::zero());
  EXPECT_EQ(flat.FreeTimeAt(200), TimeSpan::zero());
  EXPECT_EQ(flat.TimeAt(200), TimeSpan::zero());
}

// The compact name leaves out all spaces, "Audio 12 b" becoming "Audio12b", and only the video
// track's tip mentions the linked sound. The button tops fit a button 20 high centred in its row:
// 24 + (48 - 20) / 2 = 38 and 76 + (30 - 20) / 2 = 81.
TEST(EditTimelineLayoutTest, RowPlacesNameTheirButtons) {
  const EditTimelineRowPlace video{"t1", "Video 1", TrackKind::Video, false, 24, 48};
  const EditTimelineRowPlace audio{"t2", "Audio 12 b", TrackKind::Audio, true, 76, 30};
  EXPECT_EQ(video.CompactName(), "Video1");
  EXPECT_EQ(audio.CompactName(), "Audio12b");
  EXPECT_EQ(video.MuteToolTip(), "Mute Video 1 (its Linked sound)");
  EXPECT_EQ(audio.MuteToolTip(), "Mute Audio 12 b");
  EXPECT_EQ(video.ButtonTop(), 38);
  EXPECT_EQ(audio.ButtonTop(), 81);
}

}  // namespace
}  // namespace pelmorant
