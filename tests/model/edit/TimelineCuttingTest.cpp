/*
 * Checks how a project is split at a time and how neighbouring pieces are joined again. Projects
 * are put together with ProjectBuilder, passed to Timeline::Split or Timeline::Join, and the
 * returned project is inspected while the input serves as the reference for what must stay
 * unchanged. The split tests follow segment order, in points and the division of links; one test
 * chains Split into Join to show that they undo each other. Join's refusals and its handling of
 * silence marks are covered by a table.
 */
#include "model/edit/TimelineCutting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/edit/ProjectBuilder.h"
#include "model/edit/ProjectRules.h"
#include "model/edit/Timeline.h"

namespace pelmorant {
namespace {

using testing::LinkIds;
using testing::ProjectBuilder;
using testing::Seconds;
using testing::SegmentIds;

// A linked picture and sound 0..10 s, an unlinked picture of other footage after them.
Project CuttingPictureAndSound() {
  // The last number of a Piece is its in point: p and s begin 1 s into the clip, so the in point
  // after a split differs from the start on the timeline and a mix-up of the two would show.
  return ProjectBuilder()
      .Video("clip", 20)
      .Video("other", 20)
      .VideoTrack("main")
      .AudioTrack("sound")
      .Piece("p", "clip", "main", 0, 10, 1)
      .Piece("s", "clip", "sound", 0, 10, 1)
      .Piece("q", "other", "main", 10, 2)
      .Linked({"p", "s"})
      .Build();
}

TEST(TimelineCuttingTest, SplittingCutsEverythingUnderTheTimeAndDividesTheLinks) {
  const Project project = CuttingPictureAndSound();
  const Result<Project> split = Timeline::Split(project, Seconds(4));
  ASSERT_TRUE(split.Ok());
  const Project& cut = split.Value();
  EXPECT_EQ(ProjectRules::Check(cut), std::nullopt);
  const std::vector<std::string> ids = SegmentIds(cut);
  ASSERT_EQ(ids.size(), 5u);
  // Originals keep their ids and places in the list, and the new right-hand pieces are appended in
  // the same order. Index 3 is therefore the rest of p and index 4 the rest of s, which the checks
  // below rely on.
  EXPECT_EQ((std::vector<std::string>{ids[0], ids[1], ids[2]}), (std::vector<std::string>{"p", "s", "q"}));
  const Segment& first = cut.Segments->at(0);
  const Segment& second = cut.Segments->at(3);
  EXPECT_EQ(first.Length, Seconds(4));
  EXPECT_EQ(second.Start, Seconds(4));
  // The in point moves on by the length cut off: 1 s + 4 s = 5 s. The remaining length is 10 s - 4
  // s = 6 s.
  EXPECT_EQ(second.InPoint, Seconds(5));
  EXPECT_EQ(second.Length, Seconds(6));
  EXPECT_EQ(second.FootageId, "clip");
  EXPECT_EQ(second.TrackId, "main");
  EXPECT_EQ(cut.Segments->at(4).TrackId, "sound");
  // The link is divided by side: the left pieces stay linked under the old ids, and the two new
  // pieces form a link of their own.
  EXPECT_EQ(LinkIds(cut), (std::vector<std::vector<std::string>>{{"p", "s"}, {ids[3], ids[4]}}));
  EXPECT_EQ(cut.Footage, project.Footage);
  EXPECT_EQ(cut.Tracks, project.Tracks);

  // A time on a boundary is not under any segment. At 10 s p and s end and q starts, and at 0 s
  // the first pieces start; a cut there would leave a piece of zero length.
  EXPECT_EQ(Timeline::Split(project, Seconds(10)).Error(), "There is nothing under the playhead to split.");
  EXPECT_EQ(Timeline::Split(project, Seconds(0)).Error(), "There is nothing under the playhead to split.");
}

TEST(TimelineCuttingTest, SplittingALinkOfThreeKeepsEachSideWithTwoOrMoreIds) {
  const Project project = ProjectBuilder()
                              .Video("clip", 20)
                              .VideoTrack("v")
                              .VideoTrack("w")
                              .AudioTrack("a")
                              .Piece("before", "clip", "v", 0, 2)
                              .Piece("under", "clip", "w", 1, 4)
                              .Piece("after", "clip", "a", 5, 2)
                              .Linked({"before", "under", "after"})
                              .Build();
  // Only "under", which runs from 1 to 5 s, is cut at 3 s. "before" ends at 2 s and goes with the
  // left half, "after" starts at 5 s and goes with the new right half, so both sides keep two ids.
  const Project cut = Timeline::Split(project, Seconds(3)).Value();
  const std::string second = cut.Segments->back().Id;
  EXPECT_EQ(LinkIds(cut), (std::vector<std::vector<std::string>>{{"before", "under"}, {second, "after"}}));
  const Project cutLate = Timeline::Split(project, Seconds(4.5)).Value();
  EXPECT_EQ(LinkIds(cutLate),
            (std::vector<std::vector<std::string>>{{"before", "under"}, {cutLate.Segments->back().Id, "after"}}));
  // At 3 s "long" is cut while "late" lies wholly to the right. The left side would hold "long"
  // alone, and a link needs at least two ids, so only the right side stays linked.
  const Project onlyOneSide = Timeline::Split(ProjectBuilder()
                                                  .Video("clip", 20)
                                                  .VideoTrack("v")
                                                  .AudioTrack("a")
                                                  .Piece("long", "clip", "v", 0, 8)
                                                  .Piece("late", "clip", "a", 5, 2)
                                                  .Linked({"long", "late"})
                                                  .Build(),
                                              Seconds(3))
                                  .Value();
  EXPECT_EQ(LinkIds(onlyOneSide), (std::vector<std::vector<std::string>>{{onlyOneSide.Segments->back().Id, "late"}}));
}

TEST(TimelineCuttingTest, SplittingThenJoiningAtThePicturesSecondPieceGivesBackTheProject) {
  const Project project = CuttingPictureAndSound();
  const Project cut = Timeline::Split(project, Seconds(4)).Value();
  // Only the picture's second piece is selected. The sound is rejoined as well because its second
  // piece is linked to this one; otherwise the result could not equal the starting project.
  const std::vector<std::string> selected{cut.Segments->at(3).Id};
  const Result<Project> joined = Timeline::Join(cut, selected);
  ASSERT_TRUE(joined.Ok()) << *joined.Error();
  EXPECT_TRUE(testing::SameProjectContent(joined.Value(), project)) << joined.Value();
}

TEST(TimelineCuttingTest, Joining) {
  struct Row {
    const char* Name;
    Project Subject;
    std::vector<std::string> Selected;
    // Holds nullopt for a join that must succeed. Rows with a message leave Segments empty, since
    // the loop stops before comparing them.
    std::optional<std::string> Message;
    // The segments afterwards as id:length in seconds, with a * for a silence mark.
    std::vector<std::string> Segments;
  };
  const auto base = [] {
    return ProjectBuilder().Video("clip", 60).Video("other", 60).VideoTrack("v").VideoTrack("w");
  };
  // A piece continues another when it follows directly on the same track and in the same footage.
  // In the first row c and d would fit, yet the volume of b refuses the whole join. In the row
  // that selects only b, a and b become a:4 under the id of a, the unselected silence c stays
  // apart, and d is left alone behind it. With changes the Piece added just before it.
  const Row rows[] = {
      {"pieces with different volumes block every join",
       base()
           .Piece("a", "clip", "v", 0, 2)
           .Piece("b", "clip", "v", 2, 2, 2)
           .With([](Segment& s) { s.Volume = 0.5; })
           .Piece("c", "clip", "w", 0, 2)
           .Piece("d", "clip", "w", 2, 2, 2)
           .Build(),
       {"a", "b", "c", "d"},
       "Those pieces have different volume, place or opacity, so they cannot be joined.",
       {}},
      {"a selected silence that continues nothing loses its mark",
       base().Piece("m", "clip", "v", 0, 2).With([](Segment& s) { s.Silence = true; }).Build(),
       {"m"},
       std::nullopt,
       {"m:2"}},
      {"pieces that continue nothing",
       base().Piece("a", "clip", "v", 0, 2).Piece("b", "other", "v", 2, 2, 2).Piece("c", "clip", "v", 5, 2, 5).Build(),
       {"a", "b", "c"},
       "There is nothing to join: select a piece that sits right against the rest of the same footage.",
       {}},
      {"a piece does not join an unselected silence before it",
       base()
           .Piece("quiet", "clip", "v", 0, 2)
           .With([](Segment& s) { s.Silence = true; })
           .Piece("next", "clip", "v", 2, 2, 2)
           .Build(),
       {"next"},
       "There is nothing to join: select a piece that sits right against the rest of the same footage.",
       {}},
      {"a selected piece joins what it continues; an unselected silence ends the run",
       base()
           .Piece("a", "clip", "v", 0, 2)
           .Piece("b", "clip", "v", 2, 2, 2)
           .Piece("c", "clip", "v", 4, 2, 4)
           .With([](Segment& s) { s.Silence = true; })
           .Piece("d", "clip", "v", 6, 2, 6)
           .Build(),
       {"b"},
       std::nullopt,
       {"a:4", "c:2*", "d:2"}},
      {"a selected silence joins what it continues",
       base()
           .Piece("a", "clip", "v", 0, 2)
           .Piece("b", "clip", "v", 2, 2, 2)
           .With([](Segment& s) { s.Silence = true; })
           .Build(),
       {"b"},
       std::nullopt,
       {"a:4"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const Result<Project> joined = Timeline::Join(row.Subject, row.Selected);
    EXPECT_EQ(joined.Error(), row.Message);
    if (!joined.Ok()) continue;
    EXPECT_EQ(ProjectRules::Check(joined.Value()), std::nullopt);
    std::vector<std::string> segments;
    for (const Segment& segment : *joined.Value().Segments) {
      // Ticks of 100 ns are divided as integers, so 40,000,000 becomes "4". Fractions of a second
      // would be dropped, which is why the rows use whole seconds.
      segments.push_back(segment.Id + ":" + std::to_string(segment.Length.count() / 10'000'000) +
                         (segment.Silence ? "*" : ""));
    }
    EXPECT_EQ(segments, row.Segments);
  }
}

}  // namespace
}  // namespace pelmorant
