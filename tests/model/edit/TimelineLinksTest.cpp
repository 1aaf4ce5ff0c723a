/*
 * Checks the edits that act on whole link groups, on footage, on tracks and on volume. Most tests
 * start from the project made by LinksProject, apply one Timeline call and compare the returned
 * project with the untouched original, including the lists that the edit must leave alone. Refused
 * edits are recognised by their message. Together the cases pin down which edits spread from a
 * selected segment to its link and which do not.
 */
#include "model/edit/TimelineLinks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/edit/ProjectBuilder.h"
#include "model/edit/ProjectRules.h"
#include "model/edit/Timeline.h"
#include "model/edit/TimelineTracks.h"

namespace pelmorant {
namespace {

using testing::LinkIds;
using testing::ProjectBuilder;
using testing::Seconds;
using testing::SegmentIds;

// Picture p, its sound s and a sound m of other footage, all linked; x (main track) and u (upper
// track) stand alone.
Project LinksProject() {
  return ProjectBuilder()
      .Video("clip", 30)
      .Sound("music", 30)
      .VideoTrack("main")
      .VideoTrack("upper")
      .AudioTrack("a1")
      .AudioTrack("a2")
      .Piece("p", "clip", "main", 0, 5)
      .Piece("s", "clip", "a1", 0, 5)
      .Piece("m", "music", "a2", 0, 5)
      .Piece("x", "clip", "main", 10, 5)
      .Piece("u", "clip", "upper", 3, 5)
      .Linked({"p", "s", "m"})
      .Build();
}

TEST(TimelineLinksTest, DeletingTakesTheLinkGroupAndLeavesTheGaps) {
  const Project project = LinksProject();
  // Selecting s alone removes p and m too, as they share its link. x keeps its start at 10 s, so
  // later segments do not move up to fill the gap.
  const std::vector<std::string> one{"s"};
  const Project deleted = Timeline::Delete(project, one).Value();
  EXPECT_EQ(SegmentIds(deleted), (std::vector<std::string>{"x", "u"}));
  EXPECT_EQ(Timeline::FindSegment(deleted, "x")->Start, Seconds(10));
  EXPECT_TRUE(deleted.Links->empty());
  EXPECT_EQ(deleted.Tracks, project.Tracks);
  EXPECT_EQ(deleted.Footage, project.Footage);
  // Ids that match no segment are treated like an empty selection and give the same message.
  const std::vector<std::string> unknown{"gone"};
  EXPECT_EQ(Timeline::Delete(project, unknown).Error(), "Select the Segments to delete first.");
  EXPECT_EQ(Timeline::Delete(project, {}).Error(), "Select the Segments to delete first.");
}

TEST(TimelineLinksTest, RemovingFootageRemovesItsSegmentsAndShrinksTheirLinks) {
  const Project project = LinksProject();
  const Project removed = Timeline::RemoveFootage(project, "clip").Value();
  EXPECT_EQ(ProjectRules::Check(removed), std::nullopt);
  // p, s, x and u all use "clip", so only m is left. A link with a single id is not kept, which
  // empties the link list; removing "music" instead leaves p and s, enough for a link.
  EXPECT_EQ(SegmentIds(removed), (std::vector<std::string>{"m"}));
  EXPECT_TRUE(removed.Links->empty());
  ASSERT_EQ(removed.Footage->size(), 1u);
  EXPECT_EQ(removed.Footage->at(0).Id, "music");
  EXPECT_EQ(removed.Tracks, project.Tracks);
  const Project music = Timeline::RemoveFootage(project, "music").Value();
  EXPECT_EQ(LinkIds(music), (std::vector<std::vector<std::string>>{{"p", "s"}}));
  EXPECT_EQ(Timeline::RemoveFootage(project, "gone").Error(), "That Footage is not in this Project.");
}

TEST(TimelineLinksTest, LinkingAndUnlinking) {
  const Project project = LinksProject();
  struct Row {
    const char* Name;
    bool Unlink;
    std::vector<std::string> Selected;
    std::optional<std::string> Message;
    std::vector<std::vector<std::string>> Links;
  };
  // The selection is first widened to whole links, and unknown or repeated ids do not count: x,
  // "gone", x is one segment. Selecting s alone stands for p, s and m, so the message is that they
  // are already linked, not that too few are selected. Ids in a link follow the segment order of
  // the project, hence u, x gives x, u.
  const Row rows[] = {
      {"a linked segment brings its whole link", false, {"x", "m"}, std::nullopt, {{"p", "s", "m", "x"}}},
      {"one segment", false, {"x", "gone", "x"}, "Select two or more Segments to link.", {}},
      {"segments that already form a link", false, {"s"}, "Those Segments are already Linked.", {}},
      {"two free segments", false, {"u", "x"}, std::nullopt, {{"p", "s", "m"}, {"x", "u"}}},
      {"unlinking one member dissolves the whole link", true, {"m"}, std::nullopt, {}},
      {"unlinking free segments", true, {"x", "u", "gone"}, "None of the selected Segments is Linked.", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const Result<Project> result =
        row.Unlink ? Timeline::Unlink(project, row.Selected) : Timeline::Link(project, row.Selected);
    EXPECT_EQ(result.Error(), row.Message);
    if (!result.Ok()) continue;
    EXPECT_EQ(LinkIds(result.Value()), row.Links);
    // Links are kept apart from the segments, so linking and unlinking leave the segment list as
    // it was.
    EXPECT_EQ(result.Value().Segments, project.Segments);
  }
}

TEST(TimelineLinksTest, TracksAreAddedRemovedAndMuted) {
  const Project audioOnly = ProjectBuilder().AudioTrack("a1").AudioTrack("a2").Build();
  const Project withVideo = Timeline::AddTrack(audioOnly, TrackKind::Video).Value();
  // A new video track goes after the existing video tracks but before the audio tracks. With audio
  // only that is the front, which moves a1 to index 1 once added; with two video tracks it is
  // index 2. A new audio track goes to the end.
  EXPECT_EQ(withVideo.Tracks->front().Kind, TrackKind::Video);
  EXPECT_EQ(withVideo.Tracks->front().Id.size(), 12u);
  const Project withAudio = Timeline::AddTrack(withVideo, TrackKind::Audio).Value();
  EXPECT_EQ(withAudio.Tracks->back().Kind, TrackKind::Audio);
  EXPECT_EQ(withAudio.Tracks->at(1).Id, "a1");
  const Project videoOnly = ProjectBuilder().VideoTrack("v1").VideoTrack("v2").Build();
  const Project another = Timeline::AddTrack(videoOnly, TrackKind::Video).Value();
  EXPECT_EQ(another.Tracks->at(2).Kind, TrackKind::Video);
  EXPECT_EQ(Timeline::AddTrack(videoOnly, TrackKind::Audio).Value().Tracks->back().Kind, TrackKind::Audio);
  EXPECT_EQ(Timeline::AddTrack(ProjectBuilder().Build(), TrackKind::Audio).Value().Tracks->size(), 1u);

  const Project project = LinksProject();
  const Project withoutMain = Timeline::RemoveTrack(project, "main").Value();
  EXPECT_EQ(ProjectRules::Check(withoutMain), std::nullopt);
  // Removing the main track takes p and x with it and makes the remaining video track the main
  // one. u therefore no longer counts as upper although its own track did not change, and the link
  // shrinks to s and m.
  EXPECT_EQ(Timeline::MainTrack(withoutMain)->Id, "upper");
  EXPECT_EQ(SegmentIds(withoutMain), (std::vector<std::string>{"s", "m", "u"}));
  EXPECT_EQ(LinkIds(withoutMain), (std::vector<std::vector<std::string>>{{"s", "m"}}));
  EXPECT_FALSE(Timeline::IsUpper(withoutMain, *Timeline::FindSegment(withoutMain, "u")));
  EXPECT_EQ(Timeline::RemoveTrack(project, "gone").Error(), "That Track is not in this Project.");

  const Project muted = Timeline::Mute(project, "a1", true).Value();
  EXPECT_TRUE(Timeline::FindTrack(muted, "a1")->Muted);
  EXPECT_EQ(muted.Segments, project.Segments);
  // Muting a track that is already muted succeeds and is not reported as an error.
  EXPECT_TRUE(Timeline::Mute(muted, "a1", true).Ok());
  EXPECT_EQ(Timeline::Mute(project, "gone", true).Error(), "That Track is not in this Project.");
}

TEST(TimelineLinksTest, VolumeIsSetOnSoundSegmentsOnly) {
  const Project project = LinksProject();
  struct Row {
    std::vector<std::string> Selected;
    double Volume;
    std::optional<std::string> Message;
  };
  // Both limits, 0 and 2, are allowed. Not a number needs its own row because it compares false
  // with either limit, so a plain test for too low or too high would let it through. A selection
  // without any sound segment is refused even if the volume is valid.
  const Row rows[] = {
      {{"s", "p"}, 2, std::nullopt},
      {{"s"}, 0, std::nullopt},
      {{"s"}, 2.5, "Volume goes from 0 to 200%."},
      {{"s"}, -0.01, "Volume goes from 0 to 200%."},
      {{"s"}, std::nan(""), "Volume goes from 0 to 200%."},
      {{"p", "x"}, 1, "Select a Segment with sound first."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Volume);
    const Result<Project> result = Timeline::SetVolume(project, row.Selected, row.Volume);
    EXPECT_EQ(result.Error(), row.Message);
    if (!result.Ok()) continue;
    EXPECT_EQ(Timeline::FindSegment(result.Value(), "s")->Volume, row.Volume);
    // p stays at 1 even when it is selected along with s, because it is a picture. m stays at 1
    // although it is linked to s: volume does not spread through links.
    EXPECT_EQ(Timeline::FindSegment(result.Value(), "p")->Volume, 1.0);
    EXPECT_EQ(Timeline::FindSegment(result.Value(), "m")->Volume, 1.0);
    EXPECT_EQ(result.Value().Links, project.Links);
  }
}

}  // namespace
}  // namespace pelmorant
