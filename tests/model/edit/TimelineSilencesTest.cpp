/*
 * Checks how quiet stretches are marked on the timeline, how marked pieces are deleted, and which
 * seeks a paused preview makes. Marking takes quiet ranges for each footage id, cuts the segments
 * at the edges and marks the pieces between; deleting then works from those marks, so it needs a
 * marked project. SilencesLayout turns a result into short strings, which lets a test compare
 * order, track, times and marks at once. The seek tests stand apart from this and depend only on
 * where pictures lie on the upper and main tracks.
 */
#include "model/edit/TimelineSilences.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "model/edit/ProjectBuilder.h"
#include "model/edit/ProjectRules.h"
#include "model/edit/SeekPlan.h"
#include "model/edit/Timeline.h"

namespace pelmorant {
namespace {

using testing::ProjectBuilder;
using testing::Seconds;

// Takes the start and the end in seconds, not a start and a length.
TimeRange SilencesRange(double start, double end) { return TimeRange{Seconds(start), Seconds(end)}; }

// Each segment as "track start-end" in seconds, with a * for a silence mark, in list order.
std::vector<std::string> SilencesLayout(const Project& project) {
  // The order is part of what the tests compare, so the segments are not sorted here.
  std::vector<std::string> layout;
  for (const Segment& segment : *project.Segments) {
    layout.push_back(segment.TrackId + " " +
                     fmt::format("{}-{}", segment.Start.count() / 1e7, segment.End().count() / 1e7) +
                     (segment.Silence ? "*" : ""));
  }
  return layout;
}

// A linked picture and sound 0..10 s and a later picture.
Project SilencesPictureAndSound() {
  // The segment "off" lies on a muted track beside the linked pair, to show that unheard segments
  // are cut too. "late" starts at 12 s, behind the quiet range, so it must stay whole when marking
  // and move when deleting.
  return ProjectBuilder()
      .Video("clip", 20)
      .VideoTrack("main")
      .AudioTrack("sound")
      .AudioTrack("muted", true)
      .Piece("p", "clip", "main", 0, 10)
      .Piece("s", "clip", "sound", 0, 10)
      .Piece("late", "clip", "main", 12, 2)
      .Piece("off", "clip", "muted", 0, 10)
      .Linked({"p", "s"})
      .Build();
}

// The range 2 to 4 s cuts each of the three long segments into 0-2, 2-4 and 4-10. The first piece
// stays at its old index and the others are added at the end, first all marked pieces and then all
// remainders.
TEST(TimelineSilencesTest, MarkingCutsAtTheQuietStretchesAndMarksWhatLiesInside) {
  const Project project = SilencesPictureAndSound();
  const Result<Project> marked = Timeline::MarkSilences(project, {{"clip", {SilencesRange(2, 4)}}});
  ASSERT_TRUE(marked.Ok()) << *marked.Error();
  EXPECT_EQ(ProjectRules::Check(marked.Value()), std::nullopt);
  EXPECT_EQ(SilencesLayout(marked.Value()),
            (std::vector<std::string>{"main 0-2", "sound 0-2", "main 12-14", "muted 0-2", "main 2-4*", "sound 2-4*",
                                      "muted 2-4*", "main 4-10", "sound 4-10", "muted 4-10"}));
  const auto& segments = *marked.Value().Segments;
  std::vector<std::vector<std::string>> links;
  for (const Link& link : *marked.Value().Links) links.push_back(*link.Segments);
  // The first pieces keep the ids "p" and "s" and so their link. The marked pieces at indexes 4
  // and 5 and the remainders at 7 and 8 get links of their own, so each picture still moves with
  // its sound. The muted pieces at 6 and 9 had no link and get none.
  EXPECT_EQ(links, (std::vector<std::vector<std::string>>{
                       {"p", "s"}, {segments[4].Id, segments[5].Id}, {segments[7].Id, segments[8].Id}}));
  EXPECT_EQ(marked.Value().Tracks, project.Tracks);
  EXPECT_EQ(marked.Value().Footage, project.Footage);

  // Marking again keeps the first marks and adds the new ones.
  const Result<Project> again = Timeline::MarkSilences(marked.Value(), {{"clip", {SilencesRange(6, 8)}}});
  ASSERT_TRUE(again.Ok()) << *again.Error();
  std::vector<std::string> marks;
  for (const Segment& segment : *again.Value().Segments) {
    if (segment.Silence) marks.push_back(segment.TrackId + fmt::format(" {}", segment.Start.count() / 1e7));
  }
  // The second range lies inside the pieces from 4 to 10 s, so those are cut again while the marks
  // at 2 s stay first in the list.
  EXPECT_EQ(marks, (std::vector<std::string>{"main 2", "sound 2", "muted 2", "main 6", "sound 6", "muted 6"}));
}

// A stretch is a silence only where all heard sounds are quiet together, and sound on a muted
// track does not count as heard.
TEST(TimelineSilencesTest, MarkingRefusals) {
  const Project onlyMuted =
      ProjectBuilder().Video("clip", 20).AudioTrack("a", true).Piece("s", "clip", "a", 0, 5).Build();
  EXPECT_EQ(Timeline::MarkSilences(onlyMuted, {{"clip", {SilencesRange(1, 3)}}}).Error(),
            "There is no sound on the timeline to look for silences in.");
  const Project twoSounds = ProjectBuilder()
                                .Video("clip", 20)
                                .Sound("music", 20)
                                .AudioTrack("a")
                                .AudioTrack("b")
                                .Piece("speech", "clip", "a", 0, 10)
                                .Piece("song", "music", "b", 0, 10)
                                .Build();
  // Only the speech is quiet there; the song goes on, so nothing is quiet.
  EXPECT_EQ(Timeline::MarkSilences(twoSounds, {{"clip", {SilencesRange(2, 4)}}}).Error(), "No silences were found.");
  // The ranges share only 2 to 2.09 s, and 0.09 s is too short to be marked.
  EXPECT_EQ(
      Timeline::MarkSilences(twoSounds, {{"clip", {SilencesRange(2, 2.09)}}, {"music", {SilencesRange(0, 5)}}}).Error(),
      "No silences were found.");
  // The ranges 2-4 and 3-5 overlap from 3 to 4 s, so only that second is marked, on both tracks.
  const Project marked =
      Timeline::MarkSilences(twoSounds, {{"clip", {SilencesRange(2, 4)}}, {"music", {SilencesRange(3, 5)}}}).Value();
  EXPECT_EQ(SilencesLayout(marked),
            (std::vector<std::string>{"a 0-3", "b 0-3", "a 3-4*", "b 3-4*", "a 4-10", "b 4-10"}));
}

// Taking out 2 to 4 s moves everything behind it 2 s earlier on every track: the remainders go
// from 4-10 to 2-8 and the later picture from 12-14 to 10-12.
TEST(TimelineSilencesTest, DeletingSilencesClosesTheirGaps) {
  const Project marked = Timeline::MarkSilences(SilencesPictureAndSound(), {{"clip", {SilencesRange(2, 4)}}}).Value();
  const Result<Project> deleted = Timeline::DeleteSilences(marked);
  ASSERT_TRUE(deleted.Ok()) << *deleted.Error();
  EXPECT_EQ(ProjectRules::Check(deleted.Value()), std::nullopt);
  EXPECT_EQ(SilencesLayout(deleted.Value()),
            (std::vector<std::string>{"main 0-2", "sound 0-2", "main 10-12", "muted 0-2", "main 2-8", "sound 2-8",
                                      "muted 2-8"}));
  // The link of the deleted pieces goes with them, and those of the first pieces and the
  // remainders stay.
  EXPECT_EQ(deleted.Value().Links->size(), 2u);
  EXPECT_EQ(Timeline::Length(deleted.Value()), Seconds(12));
  EXPECT_EQ(Timeline::DeleteSilences(deleted.Value()).Error(), "There are no silences to delete.");
}

// The marked piece "kept" covers 2 to 4 s, but "over" runs from 3 to 5 s on another track. Closing
// the gap would pull the tracks apart, so "kept" stays at full length and loses its mark. Nothing
// lies beside "gone" at 8 to 9 s, so it is removed and "last" moves from 10 to 9 s.
TEST(TimelineSilencesTest, AMarkedPiecePartlyUnderAnotherTrackStaysAndNothingMovesIntoIt) {
  const Project project = ProjectBuilder()
                              .Video("clip", 20)
                              .AudioTrack("a")
                              .VideoTrack("v")
                              .Piece("kept", "clip", "a", 2, 2)
                              .With([](Segment& s) { s.Silence = true; })
                              .Piece("over", "clip", "v", 3, 2)
                              .Piece("after", "clip", "a", 4, 2)
                              .Piece("gone", "clip", "a", 8, 1)
                              .With([](Segment& s) { s.Silence = true; })
                              .Piece("last", "clip", "a", 10, 1)
                              .Build();
  const Result<Project> deleted = Timeline::DeleteSilences(project);
  ASSERT_TRUE(deleted.Ok()) << *deleted.Error();
  EXPECT_EQ(ProjectRules::Check(deleted.Value()), std::nullopt);
  EXPECT_EQ(SilencesLayout(deleted.Value()), (std::vector<std::string>{"a 2-4", "v 3-5", "a 4-6", "a 9-10"}));
}

// Under an upper picture with the main track covered, the plan first seeks to 2 s before the
// picture, then to the time itself: 10 - 2 = 8, then 12. Where there is no such spot, it seeks
// 0.25 s early and plays into the time: 12 - 0.25 = 11.75.
TEST(TimelineSilencesTest, PausedSeeksRunUpToUpperPictures) {
  // Builds upper pictures from pairs of start and end, while Piece wants a length, hence the
  // subtraction. The pairs may overlap, as the row with three of them needs.
  const auto build = [](std::initializer_list<std::pair<double, double>> upper, bool mainCovered) {
    ProjectBuilder builder;
    builder.Video("clip", 100).VideoTrack("main").VideoTrack("upper");
    if (mainCovered) builder.Piece("m", "clip", "main", 0, 20);
    int index = 0;
    for (const auto& [start, end] : upper)
      builder.Piece("u" + std::to_string(index++), "clip", "upper", start, end - start);
    return builder.Build();
  };
  struct Row {
    const char* Name;
    Project Subject;
    double Time;
    const char* Plan;
  };
  const Row rows[] = {
      {"under a picture from 10 s on a covered main track", build({{10, 15}}, true), 12, "8 s, 12 s"},
      {"under a picture on an empty main track", build({{10, 15}}, false), 12, "11.75 s, play into"},
      {"under no picture", build({{10, 15}}, true), 5, "5 s"},
      {"a stretch from zero to the end", build({{0, 20}}, true), 3, "2.75 s, play into"},
      {"a stretch from zero that ends before the end", build({{0, 5}}, true), 3, "5 s, 3 s"},
      {"not before the previous stretch", build({{0, 9}, {9.5, 12}, {10, 15}}, true), 12.3456, "9 s, 12.346 s"},
      {"close to zero", build({{0.1, 15}}, false), 0.2, "0 s, play into"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // In the row with three pictures, 9.5-12 and 10-15 act as one stretch from 9.5 s. Two seconds
    // before it is 7.5 s, which lies under the picture that ends at 9 s, so the first seek is held
    // at 9 s. Near zero, 0.2 - 0.25 is held at 0.
    EXPECT_EQ(Timeline::PausedSeeks(row.Subject, Seconds(row.Time)).ToString(), row.Plan);
  }
  const SeekPlan plan = Timeline::PausedSeeks(build({}, true), Seconds(1));
  EXPECT_EQ(plan, (SeekPlan{plan.Seeks, false}));
  // An equal list in a new vector makes a different plan, because the seeks compare by identity.
  EXPECT_NE(plan, (SeekPlan{std::make_shared<const std::vector<TimeSpan>>(*plan.Seeks), false}));
}

}  // namespace
}  // namespace pelmorant
