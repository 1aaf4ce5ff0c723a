/*
 * Checks the read-only questions that can be asked of a project: its length, frame size, free
 * room, links, pictures and volumes, along with the equality and printed form of the records
 * behind them. Each test builds the project or record it needs and compares answers, so no state
 * passes between tests and their order does not matter. Many cases pin the answer for incomplete
 * data, such as footage that is gone, an unknown id or a volume that is not a number, where the
 * queries give a fallback instead of failing.
 */
#include "model/edit/Timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model/edit/FootageProbe.h"
#include "model/edit/ProjectBuilder.h"

namespace pelmorant {
namespace {

using testing::ProjectBuilder;
using testing::Seconds;

// Reduces segments to their ids in the order given, so that a test of sorting can compare plain
// strings.
std::vector<std::string> QueriesIdsOf(const std::vector<Segment>& segments) {
  std::vector<std::string> ids;
  for (const Segment& segment : segments) ids.push_back(segment.Id);
  return ids;
}

// Every query must have an answer before anything is placed: zero for times, a frame of 1280 by
// 720, and no link. A track that does not exist ends at zero and counts as free.
TEST(TimelineQueriesTest, AProjectWithoutListsIsEmpty) {
  const Project empty = ProjectBuilder("p", "Empty").Build();
  EXPECT_EQ(Timeline::Length(empty), TimeSpan::zero());
  EXPECT_TRUE(Timeline::TracksOf(empty, TrackKind::Video).empty());
  EXPECT_TRUE(Timeline::TracksOf(empty, TrackKind::Audio).empty());
  EXPECT_EQ(Timeline::FrameSize(empty), (PixelSize{1280, 720}));
  EXPECT_FALSE(Timeline::HasSound(empty));
  EXPECT_EQ(Timeline::EndOf(empty, "t"), TimeSpan::zero());
  EXPECT_TRUE(Timeline::IsFree(empty, "t", TimeSpan::zero(), Seconds(5)));
  EXPECT_EQ(Timeline::LinkOf(empty, "s"), std::nullopt);
  EXPECT_EQ(Timeline::SegmentsUsing(empty, "f"), 0u);
}

// The size comes from the earliest segment on the first video track whose footage is known, and it
// is 1280 by 720 when there is none. Odd sides are brought down to even ones, so 641 by 481 gives
// 640 by 480. A picture that is too large keeps its shape, so 8192 by 4096 is halved to 4096 by
// 2048.
TEST(TimelineQueriesTest, FrameSizeFollowsTheFirstPictureOnTheMainTrack) {
  struct Row {
    const char* Name;
    // Each row carries its own project, because the cases differ in tracks and footage and not in
    // the question asked.
    Project Subject;
    PixelSize Expected;
  };
  const Row rows[] = {
      {"no video track",
       ProjectBuilder().Sound("a", 5).AudioTrack("m").Piece("s", "a", "m", 0, 5).Build(),
       {1280, 720}},
      {"sound footage only", ProjectBuilder().Sound("a", 5).VideoTrack("v").Build(), {1280, 720}},
      {"the earliest picture by start, not by list order",
       ProjectBuilder()
           .Video("big", 5, 1920, 1080)
           .Video("small", 5, 641, 481)
           .VideoTrack("v")
           .Piece("late", "big", "v", 5, 5)
           .Piece("early", "small", "v", 0, 5)
           .Build(),
       {640, 480}},
      {"a segment whose footage is missing is skipped",
       ProjectBuilder()
           .Video("big", 5, 1920, 1080)
           .VideoTrack("v")
           .Piece("lost", "gone", "v", 0, 5)
           .Piece("next", "big", "v", 5, 5)
           .Build(),
       {1920, 1080}},
      {"pictures on upper tracks do not count",
       ProjectBuilder()
           .Video("big", 5, 1920, 1080)
           .VideoTrack("main")
           .VideoTrack("upper")
           .Piece("s", "big", "upper", 0, 5)
           .Build(),
       {1280, 720}},
      {"a large picture is fitted",
       ProjectBuilder().Video("huge", 5, 8192, 4096).VideoTrack("v").Piece("s", "huge", "v", 0, 5).Build(),
       {4096, 2048}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(Timeline::FrameSize(row.Subject), row.Expected);
  }
}

// The picture is fitted into a box a quarter of the frame wide and high. In a 1280 by 720 frame
// that box is 320 by 180, and a picture of 720 by 1280 at height 180 is 101.25 wide, cut to 101.
TEST(TimelineQueriesTest, DefaultPlaceIsAQuarterOfTheFrameInTheBottomRightCorner) {
  const Footage wide{"w", "", FootageKind::Video, Seconds(1), 1920, 1080, true};
  const Footage tall{"t", "", FootageKind::Video, Seconds(1), 720, 1280, true};
  const Footage sound{"s", "", FootageKind::Sound, Seconds(1), 0, 0, true};
  EXPECT_EQ(Timeline::DefaultPlace({1920, 1080}, &wide), (PixelRect{1422, 792, 480, 270}));
  // The narrow picture is set against the right margin and not centred in its box: 1167 + 101 =
  // 1268 leaves the same 12 pixels as 948 + 320 does for the full box.
  EXPECT_EQ(Timeline::DefaultPlace({1280, 720}, &tall), (PixelRect{1167, 528, 101, 180}));
  // Without footage, or with sound that has no picture size, the whole box is the answer.
  EXPECT_EQ(Timeline::DefaultPlace({1280, 720}, nullptr), (PixelRect{948, 528, 320, 180}));
  EXPECT_EQ(Timeline::DefaultPlace({1280, 720}, &sound), (PixelRect{948, 528, 320, 180}));
}

// The segment "u" has no place, so it gets the default for the 1920 by 1080 frame that "m" on the
// main track sets. "placed" keeps the rectangle it was given, with no fitting to the shape of its
// footage.
TEST(TimelineQueriesTest, PlaceOfTakesTheSegmentsPlaceOrItsDefault) {
  const Project project = ProjectBuilder()
                              .Video("f", 5, 1920, 1080)
                              .VideoTrack("main")
                              .VideoTrack("upper")
                              .Piece("m", "f", "main", 0, 5)
                              .Piece("u", "f", "upper", 0, 5)
                              .Piece("placed", "f", "upper", 5, 1)
                              .With([](Segment& s) {
                                // With changes the piece added just before it, so this call must
                                // directly follow "placed".
                                s.Place = PixelRect{1, 2, 3, 4};
                              })
                              .Build();
  EXPECT_EQ(Timeline::PlaceOf(project, project.Segments->at(1)), (PixelRect{1422, 792, 480, 270}));
  EXPECT_EQ(Timeline::PlaceOf(project, project.Segments->at(2)), (PixelRect{1, 2, 3, 4}));
  EXPECT_FALSE(Timeline::IsUpper(project, project.Segments->at(0)));
  EXPECT_TRUE(Timeline::IsUpper(project, project.Segments->at(1)));
}

// The pieces are added out of order on purpose of the sort: "c" at 10 s comes first in the list
// and last in the answer. "b1" and "b2" both start at 5 s and must keep their list order, which
// needs a stable sort.
TEST(TimelineQueriesTest, SegmentsOnSortsByStartKeepingListOrderForEqualStarts) {
  const Project project = ProjectBuilder()
                              .Video("f", 20)
                              .VideoTrack("v")
                              .VideoTrack("w")
                              .Piece("c", "f", "v", 10, 1)
                              .Piece("a", "f", "v", 0, 1)
                              .Piece("other", "f", "w", 0, 1)
                              .Piece("b1", "f", "v", 5, 1)
                              .Piece("b2", "f", "v", 5, 2)
                              .Build();
  EXPECT_EQ(QueriesIdsOf(Timeline::SegmentsOn(project, "v")), (std::vector<std::string>{"a", "b1", "b2", "c"}));
  EXPECT_EQ(Timeline::EndOf(project, "v"), Seconds(11));
  EXPECT_EQ(Timeline::EndOf(project, "w"), Seconds(1));
  // The length is the latest end on any track, here 11 s on "v" against 1 s on "w".
  EXPECT_EQ(Timeline::Length(project), Seconds(11));
  // Usage is counted over all tracks, so "other" on "w" is included.
  EXPECT_EQ(Timeline::SegmentsUsing(project, "f"), 5u);
}

// The segment "s" covers 2 to 5 s. A span that starts at 5 s or ends at 2 s only touches it and is
// free, while 4.9 s or an end at 2.1 s overlaps. A span of 0 to 10 s surrounds "s" and is free
// only when "s" is ignored, as an edit does with the segments it is moving.
TEST(TimelineQueriesTest, IsFreeAllowsTouchingAndIgnoresTheGivenSegments) {
  const Project project = ProjectBuilder().Video("f", 20).VideoTrack("v").Piece("s", "f", "v", 2, 3).Build();
  struct Row {
    double Start;
    double Length;
    bool IgnoreS;
    bool Free;
  };
  const Row rows[] = {{5, 1, false, true},    {0, 2, false, true},   {4.9, 1, false, false},
                      {0, 2.1, false, false}, {0, 10, false, false}, {0, 10, true, true}};
  const std::vector<std::string> ignore{"s"};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Start);
    EXPECT_EQ(Timeline::IsFree(project, "v", Seconds(row.Start), Seconds(row.Length),
                               row.IgnoreS ? std::span<const std::string>(ignore) : std::span<const std::string>()),
              row.Free);
  }
  // The same span is taken on "v", so this shows that other tracks do not count and that an
  // unknown track is free.
  EXPECT_TRUE(Timeline::IsFree(project, "other", Seconds(2), Seconds(3)));
  EXPECT_FALSE(Timeline::IsFree(project, "v", Seconds(3), TimeSpan::max()));  // the end is held, not wrapped
}

// The link lists "q" before "p" while the project lists "p" first, which lets the test tell the
// two orders apart.
TEST(TimelineQueriesTest, LinksGroupSegmentsAndKnownKeepsTheProjectsOrder) {
  const Project project = ProjectBuilder()
                              .Video("f", 20)
                              .VideoTrack("v")
                              .AudioTrack("a")
                              .Piece("p", "f", "v", 0, 5)
                              .Piece("q", "f", "a", 0, 5)
                              .Piece("r", "f", "v", 5, 5)
                              .Linked({"q", "p"})
                              .Build();
  EXPECT_EQ(Timeline::LinkOf(project, "p"), project.Links->at(0));
  EXPECT_EQ(Timeline::LinkOf(project, "r"), std::nullopt);
  // WithLink answers in the order of the link, and a segment without a link forms a group of its
  // own.
  EXPECT_EQ(Timeline::WithLink(project, "p"), (std::vector<std::string>{"q", "p"}));
  EXPECT_EQ(Timeline::WithLink(project, "r"), (std::vector<std::string>{"r"}));
  // The request has an unknown id, a repeated one and the wrong order. Known drops the first two
  // faults and answers in project order.
  const std::vector<std::string> asked{"r", "gone", "p", "r"};
  EXPECT_EQ(Timeline::Known(project, asked), (std::vector<std::string>{"p", "r"}));
}

// Each refused id fails for one reason: "heard" is on an audio track, "nosize" has footage of 0 by
// 0, "lost" names footage that is gone, and "unknown" is no segment at all.
TEST(TimelineQueriesTest, PictureOfNeedsAVideoTrackAndFootageWithAPicture) {
  const Project project = ProjectBuilder()
                              .Video("f", 20)
                              .Sound("s", 20)
                              .Video("flat", 20, 0, 0)
                              .VideoTrack("v")
                              .AudioTrack("a")
                              .Piece("picture", "f", "v", 0, 5)
                              .Piece("heard", "f", "a", 0, 5)
                              .Piece("nosize", "flat", "v", 5, 5)
                              .Piece("lost", "gone", "v", 10, 5)
                              .Build();
  const auto picture = Timeline::PictureOf(project, "picture");
  // Stops the test here when there is no picture, since the next lines read through the optional.
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Segment.Id, "picture");
  EXPECT_EQ(picture->Footage.Id, "f");
  for (const char* id : {"heard", "nosize", "lost", "unknown"}) {
    EXPECT_EQ(Timeline::PictureOf(project, id), std::nullopt) << id;
  }
}

// Volumes are held between 0 and 2, so -1 becomes 0 and both 3 and infinity become 2. Not-a-number
// becomes 1 and needs its own case, because comparisons with it are false and a plain range check
// would let it through.
TEST(TimelineQueriesTest, VolumesAreMadeSafeAndSilencedByMutedTracks) {
  struct Row {
    double Volume;
    double Expected;
  };
  for (const Row row :
       {Row{std::nan(""), 1}, Row{-1, 0}, Row{3, 2}, Row{0.5, 0.5}, Row{std::numeric_limits<double>::infinity(), 2}}) {
    Segment segment;
    segment.Volume = row.Volume;
    EXPECT_EQ(Timeline::VolumeOf(segment), row.Expected) << row.Volume;
  }
  const Project project = ProjectBuilder()
                              .Video("f", 20)
                              .Sound("s", 20)
                              .VideoTrack("main")
                              .VideoTrack("upper", true)
                              .AudioTrack("music")
                              .AudioTrack("quiet", true)
                              .Piece("picture", "f", "upper", 0, 5)
                              .Piece("sound", "f", "music", 0, 5)
                              .With([](Segment& s) { s.Volume = 0.5; })
                              .Piece("alone", "s", "music", 5, 5)
                              .With([](Segment& s) { s.Volume = 1.5; })
                              .Piece("muted", "s", "quiet", 0, 5)
                              .Linked({"picture", "sound"})
                              .Build();
  EXPECT_EQ(Timeline::HeardVolume(project, project.Segments->at(1)), 0.0);  // linked to a muted upper picture
  // Nothing mutes "alone", so its own volume of 1.5 is heard; this is also why the project has
  // sound although two other segments are silent.
  EXPECT_EQ(Timeline::HeardVolume(project, project.Segments->at(2)), 1.5);
  EXPECT_EQ(Timeline::HeardVolume(project, project.Segments->at(3)), 0.0);
  EXPECT_TRUE(Timeline::HasSound(project));
}

// Copying a project copies handles to its lists and not their contents, which keeps copies cheap
// and makes comparing them quick.
TEST(TimelineQueriesTest, ACopyWithANewNameIsUnequalButSharesTheFourLists) {
  const Project project =
      ProjectBuilder().Video("f", 20).VideoTrack("v").Piece("s", "f", "v", 0, 5).Linked({"s", "s"}).Build();
  Project renamed = project;
  renamed.Name = "Other";
  EXPECT_NE(renamed, project);
  EXPECT_EQ(renamed.Footage, project.Footage);
  EXPECT_EQ(renamed.Tracks, project.Tracks);
  EXPECT_EQ(renamed.Segments, project.Segments);
  EXPECT_EQ(renamed.Links, project.Links);
  // With the name restored, the copy is equal again, since it still holds the same four lists.
  renamed.Name = project.Name;
  EXPECT_EQ(renamed, project);
  Project copiedLists = project;
  copiedLists.Segments = std::make_shared<const std::vector<Segment>>(*project.Segments);
  EXPECT_NE(copiedLists, project);  // lists compare by identity
}

// In both cases one of Name and Message is set and the other is empty, so a caller can decide by
// either.
TEST(TimelineQueriesTest, CheckNameTrimsAndRefusesABlankName) {
  const auto trimmed = Project::CheckName("  Holiday  ");
  EXPECT_EQ(trimmed.Name, "Holiday");
  EXPECT_EQ(trimmed.Message, std::nullopt);
  const auto blank = Project::CheckName(" \t ");
  EXPECT_EQ(blank.Name, std::nullopt);
  EXPECT_EQ(blank.Message, "A Project needs a name.");
}

// The printed form is pinned to the character: times as hours, minutes and seconds, booleans with
// a capital, and an absent value as nothing after the equals sign. End is worked out as Start plus
// Length, here 1 s + 2 s, and is printed after the stored members.
TEST(TimelineQueriesTest, RecordsPrintTheirComputedMembersLastAndLeaveThemOutOfEquality) {
  Segment segment;
  segment.Id = "s";
  segment.Start = Seconds(1);
  segment.Length = Seconds(2);
  EXPECT_EQ(segment.End(), Seconds(3));
  EXPECT_EQ(segment.ToString(),
            "Segment { Id = s, FootageId = , TrackId = , Start = 00:00:01, InPoint = 00:00:00, Length = 00:00:02, "
            "Volume = 1, Place = , Opacity = 1, Silence = False, End = 00:00:03 }");
  const FootageProbe refused = FootageProbe::Refused("No picture or sound.", std::nullopt);
  EXPECT_FALSE(refused.Playable());
  // A refused probe has no picture size, so its kind is Sound even though it has no sound either.
  EXPECT_EQ(refused.Kind(), FootageKind::Sound);
  EXPECT_EQ(
      refused.ToString(),
      "FootageProbe { Length = 00:00:00, Width = 0, Height = 0, HasSound = False, Refusal = No picture or sound., "
      "Detail = , Playable = False, Kind = Sound }");
  const FootageProbe playable{Seconds(1), 640, 480, true, std::nullopt, std::nullopt};
  EXPECT_TRUE(playable.Playable());
  EXPECT_EQ(playable.Kind(), FootageKind::Video);
}

}  // namespace
}  // namespace pelmorant
