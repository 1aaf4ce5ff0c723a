/*
 * Checks how far the edges of a segment can be trimmed and where a dragged span snaps to. A trim
 * that asks for too much is not refused but stops at the nearest limit: the footage, a neighbour,
 * the shortest length or a linked partner. Trim returns a whole project and Trimmed only the
 * changed segments, and both are run on the same unchanged project. Snap changes nothing and
 * returns a start time.
 */
#include "model/edit/TimelineTrimming.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/edit/ProjectBuilder.h"
#include "model/edit/ProjectRules.h"
#include "model/edit/Timeline.h"

namespace pelmorant {
namespace {

using testing::ProjectBuilder;
using testing::Seconds;

TEST(TimelineTrimmingTest, TrimsStopAtTheFootageTheNeighboursAndTheShortestLength) {
  // The segment "a" covers 2 to 7 s from in point 1, so it has 1 s of footage before it and 4 s
  // after. "tiny" is shorter than a trim would leave. "p" has footage of 10 s, but its partner "s"
  // has only 5 s, so the sound limits the pair.
  const Project project = ProjectBuilder()
                              .Video("clip", 10)
                              .Sound("music", 5)
                              .VideoTrack("main")
                              .VideoTrack("upper")
                              .AudioTrack("sound")
                              .Piece("a", "clip", "main", 2, 5, 1)
                              .Piece("b", "clip", "main", 9, 1)
                              .Piece("tiny", "clip", "upper", 0, 0.05)
                              .Piece("p", "clip", "upper", 1, 4)
                              .Piece("s", "music", "sound", 1, 4)
                              .Linked({"p", "s"})
                              .Build();
  struct Row {
    const char* Name;
    const char* Segment;
    TrimEdge Edge;
    double Time;
    // Start, in point and length of the segment afterwards.
    double Start;
    double InPoint;
    double Length;
  };
  // Trimming a start moves the in point by the same amount and keeps the end. Asking "a" to start
  // at 50 s keeps its end at 7 s and leaves 0.1 s, so the start is 6.9 and the in point 1 + 4.9 =
  // 5.9. Its end stops at 9 s, where "b" begins, although the footage would last until 11 s.
  const Row rows[] = {
      {"an end past the footage's end stops there", "b", TrimEdge::End, 30, 9, 0, 10},
      {"a start before the footage's start stops at in point zero", "a", TrimEdge::Start, 0, 1, 0, 6},
      {"an end into a neighbour stops at its edge", "a", TrimEdge::End, 20, 2, 1, 7},
      {"a start at in point zero cannot move earlier", "b", TrimEdge::Start, 8, 9, 0, 1},
      {"5 s trimmed to 0.05 s leaves 0.1 s", "a", TrimEdge::End, 2.05, 2, 1, 0.1},
      {"a start trimmed past the end leaves 0.1 s", "a", TrimEdge::Start, 50, 6.9, 5.9, 0.1},
      {"a 0.05 s segment cannot shrink", "tiny", TrimEdge::End, 0, 0, 0, 0.05},
      {"a linked picture stops where its sound's footage ends", "p", TrimEdge::End, 8, 1, 0, 5},
      {"a linked sound's start is held by its picture's in point", "s", TrimEdge::Start, 0.5, 1, 0, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const Result<Project> trimmed = Timeline::Trim(project, row.Segment, row.Edge, Seconds(row.Time));
    // Ends the test on a refusal, since the lines below read the trimmed project.
    ASSERT_TRUE(trimmed.Ok()) << *trimmed.Error();
    EXPECT_EQ(ProjectRules::Check(trimmed.Value()), std::nullopt);
    const Segment* segment = Timeline::FindSegment(trimmed.Value(), row.Segment);
    EXPECT_EQ(segment->Start, Seconds(row.Start));
    EXPECT_EQ(segment->InPoint, Seconds(row.InPoint));
    EXPECT_EQ(segment->Length, Seconds(row.Length));
    EXPECT_EQ(trimmed.Value().Links, project.Links);
    EXPECT_EQ(trimmed.Value().Tracks, project.Tracks);
  }
  // The linked partners take the same change.
  const Project pictureEnd = Timeline::Trim(project, "p", TrimEdge::End, Seconds(8)).Value();
  // The picture asked for 7 s, and both got the 5 s that the sound's footage allows.
  EXPECT_EQ(Timeline::FindSegment(pictureEnd, "s")->Length, Seconds(5));
  const Project soundStart = Timeline::Trim(project, "s", TrimEdge::Start, Seconds(0)).Value();
  EXPECT_EQ(Timeline::FindSegment(soundStart, "p")->Start, Seconds(1));  // the picture's in point is zero

  EXPECT_EQ(Timeline::Trim(project, "gone", TrimEdge::End, Seconds(1)).Error(), "That Segment is not in this Project.");
  // Like a preview of a move, an unknown segment gives an empty list here and a message from Trim.
  EXPECT_TRUE(Timeline::Trimmed(project, "gone", TrimEdge::End, Seconds(1)).empty());
  const std::vector<Segment> preview = Timeline::Trimmed(project, "p", TrimEdge::End, Seconds(3));
  ASSERT_EQ(preview.size(), 2u);
  EXPECT_EQ(preview[0].Length, Seconds(2));
  EXPECT_EQ(preview[1].Length, Seconds(2));
  // The largest and smallest times must reach the same limits as ordinary ones, with no overflow
  // when a start is subtracted.
  EXPECT_EQ(Timeline::Trim(project, "b", TrimEdge::End, TimeSpan::max()).Value().Segments->at(1).Length, Seconds(10));
  EXPECT_EQ(Timeline::Trim(project, "a", TrimEdge::Start, TimeSpan::min()).Value().Segments->at(0).InPoint,
            TimeSpan::zero());
}

TEST(TimelineTrimmingTest, SnapTakesTheNearestPointAndTheEarlierOnATie) {
  const Project project = ProjectBuilder()
                              .Video("clip", 30)
                              .VideoTrack("v")
                              .VideoTrack("w")
                              .Piece("a", "clip", "v", 0, 1)
                              .Piece("b", "clip", "v", 2, 1)
                              .Piece("c", "clip", "w", 1, 1)
                              .Build();
  struct Row {
    const char* Name;
    double Start;
    double Length;
    double Extra;
    std::vector<std::string> Ignore;
    // The farthest a span may be pulled, so zero leaves 1.6 s where it is.
    double Distance;
    double Snapped;
  };
  const Row rows[] = {
      {"no distance", 1.6, 0, 9, {}, 0, 1.6},
      {"nothing near", 5.5, 0, 9, {}, 0.2, 5.5},
      {"an earlier segment before a later one", 1.5, 0, 9, {"c"}, 1, 1},
      {"a start before an end", 1.5, 0, 9, {"a", "b"}, 1, 1},
      {"the extra time last", 1.5, 0, 2, {"b", "c"}, 1, 1},
      {"the nearest wins", 2.8, 0, 9, {}, 1, 3},
      {"the span's end on a point", 4, 5, 9.1, {}, 0.5, 4.1},
      {"ignored segments give no points", 2.9, 0, 20, {"a", "b", "c"}, 1, 2.9},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // Either edge of the span can snap, but the start is returned. A span from 4 s with length 5
    // ends at 9 s, and the extra time at 9.1 s pulls it by 0.1 s to 4.1 s. The point at 3 s is 1 s
    // from its start and beyond the distance of 0.5 s.
    EXPECT_EQ(Timeline::Snap(project, Seconds(row.Start), Seconds(row.Length), Seconds(row.Extra), row.Ignore,
                             Seconds(row.Distance)),
              Seconds(row.Snapped));
  }
}

}  // namespace
}  // namespace pelmorant
