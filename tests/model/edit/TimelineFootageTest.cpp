/*
 * Checks what happens to a project when a footage file is replaced by one of another length. A
 * single project is relocated once per table row, and the result is either absent or a new project
 * whose segments, footage and lists are compared with the original. A file that is slightly short
 * trims the segments that reach past its end; one that is too short is refused.
 */
#include "model/edit/TimelineFootage.h"

#include <gtest/gtest.h>

#include "model/edit/ProjectBuilder.h"
#include "model/edit/ProjectRules.h"
#include "model/edit/Timeline.h"

namespace pelmorant {
namespace {

using namespace testing;

TEST(TimelineFootageTest, ALocatedFileShortensItsSegmentsOrIsRefused) {
  const Project project = ProjectBuilder()
                              .Video("clip", 10)
                              .Video("other", 10)
                              .VideoTrack("v")
                              .AudioTrack("a")
                              .Piece("early", "clip", "v", 0, 4)
                              .Piece("late", "clip", "v", 4, 6, 4)
                              .Piece("heard", "clip", "a", 0, 10)
                              .Piece("else", "other", "v", 10, 10)
                              .Build();
  // Keeps the id "clip", by which Relocate finds the entry to replace, and varies only the length.
  const auto moved = [](double seconds) {
    return Footage{"clip", "/elsewhere/clip.mp4", FootageKind::Video, Seconds(seconds), 1280, 720, false};
  };
  struct Row {
    const char* Name;
    double Length;
    bool Used;
    double LateLength;
  };
  // "late" starts 4 s into the clip and runs 6 s, so it needs the full 10 s. With 9.97 s it
  // shrinks to 5.97 s. A shortfall of 0.05 s is still accepted and 0.06 s is not; a longer file
  // extends nothing. LateLength is not read in refused rows.
  const Row rows[] = {
      {"longer", 12, true, 6},          {"as long", 10, true, 6},   {"0.03 s short", 9.97, true, 5.97},
      {"0.05 s short", 9.95, true, 5.95}, {"0.06 s short", 9.94, false, 0}, {"2 s short", 8, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::optional<Project> located = Timeline::Relocate(project, moved(row.Length));
    ASSERT_EQ(located.has_value(), row.Used);
    if (!located) continue;
    EXPECT_EQ(ProjectRules::Check(*located), std::nullopt);
    EXPECT_EQ(*Timeline::FindFootage(*located, "clip"), moved(row.Length));
    EXPECT_EQ(*Timeline::FindFootage(*located, "other"), *Timeline::FindFootage(project, "other"));
    EXPECT_EQ(Timeline::FindSegment(*located, "late")->Length, Seconds(row.LateLength));
    EXPECT_EQ(Timeline::FindSegment(*located, "early")->Length, Seconds(4));
    EXPECT_EQ(Timeline::FindSegment(*located, "heard")->Length, Seconds(std::min(10.0, row.Length)));
    EXPECT_EQ(Timeline::FindSegment(*located, "else")->Length, Seconds(10));
    // Lists that did not change stay the same lists.
    EXPECT_EQ(located->Tracks, project.Tracks);
    EXPECT_EQ(located->Links, project.Links);
    // The segment list is replaced only if something had to be trimmed, which happens below 10 s.
    EXPECT_EQ(located->Segments == project.Segments, row.Length >= 10);
  }
  // The length would be long enough, so the unknown id alone causes the refusal.
  EXPECT_EQ(Timeline::Relocate(project, Footage{.Id = "gone", .Length = Seconds(10)}), std::nullopt);
}

}  // namespace
}  // namespace pelmorant
