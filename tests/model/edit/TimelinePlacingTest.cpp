/*
 * Checks how footage lands on a timeline and how placed segments move, by building small projects,
 * running an edit and comparing the tracks, segments and links that come out. Accepted placements
 * go through PlacingPlaced, which holds the result against ProjectRules::Check before the details
 * are read. Refusals are compared by their exact message, in tables where std::nullopt stands for
 * success. An edit returns a new Project, so a test can start several edits from the same
 * unchanged one. Results are often read by index, which relies on new segments being added after
 * those already in the list.
 */
#include "model/edit/TimelinePlacing.h"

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

// Uses at(), so an index past the end throws and fails the test instead of reading beyond the
// list.
const Segment& PlacingSegment(const Project& project, std::size_t index) { return project.Segments->at(index); }

// Returns the placed project and records a refusal or a broken project rule as a test failure on
// the way. It uses the EXPECT macros because the ASSERT ones return without a value, which does
// not compile in a function that returns a Project.
Project PlacingPlaced(const Result<Project>& result) {
  EXPECT_TRUE(result.Ok()) << result.Error().value_or("");
  if (result.Ok()) {
    EXPECT_EQ(ProjectRules::Check(result.Value()), std::nullopt);
  }
  return result.Value();
}

// The rows pin the order of the checks: unknown footage first, then a missing file, then a zero
// length. The footage "empty" shows the last two, since it is refused as missing while its file is
// gone and for its length only once the file is there.
TEST(TimelinePlacingTest, PlaceableChecksTheFootageInOrder) {
  const Project project = ProjectBuilder().Video("clip", 5).Video("empty", 0).Build();
  struct Row {
    const char* Footage;
    bool Missing;
    const char* Message;
  };
  const Row rows[] = {
      {"gone", false, "That Footage is not in this Project."},
      {"clip", true, "clip.mp4 is missing. Locate it before placing it."},
      {"empty", true, "empty.mp4 is missing. Locate it before placing it."},
      {"empty", false, "empty.mp4 has no length to place."},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Timeline::Placeable(project, row.Footage, row.Missing).Error(), row.Message) << row.Footage;
    // Both ways of placing must refuse with the same message as Placeable, so that asking first
    // gives the answer placing would give.
    EXPECT_EQ(Timeline::PlaceAtEnd(project, row.Footage, row.Missing).Error(), row.Message) << row.Footage;
    EXPECT_EQ(Timeline::PlaceAt(project, row.Footage, row.Missing, std::nullopt, Seconds(1)).Error(), row.Message);
  }
  EXPECT_EQ(Timeline::Placeable(project, "clip", false).Value().Id, "clip");
}

// A video with sound becomes two segments, the picture at index 0 and the sound at index 1, each
// on a track made for it and joined by one link.
TEST(TimelinePlacingTest, PlacingAtTheEndOfAnEmptyProjectMakesTheMainTrackAnAudioTrackAndALink) {
  const Project empty = ProjectBuilder().Video("clip", 5).Build();
  const Project placed = PlacingPlaced(Timeline::PlaceAtEnd(empty, "clip", false));
  ASSERT_EQ(placed.Tracks->size(), 2u);
  EXPECT_EQ(placed.Tracks->at(0).Kind, TrackKind::Video);
  EXPECT_EQ(placed.Tracks->at(1).Kind, TrackKind::Audio);
  // The id of a new track is generated, so the test pins its length and otherwise uses it just to
  // tie segments to their tracks.
  EXPECT_EQ(placed.Tracks->at(0).Id.size(), 12u);
  ASSERT_EQ(placed.Segments->size(), 2u);
  const Segment& picture = PlacingSegment(placed, 0);
  const Segment& sound = PlacingSegment(placed, 1);
  EXPECT_EQ(picture.TrackId, placed.Tracks->at(0).Id);
  EXPECT_EQ(picture.Start, TimeSpan::zero());
  EXPECT_EQ(picture.Length, Seconds(5));
  // A picture on the main track has no place of its own.
  EXPECT_EQ(picture.Place, std::nullopt);
  EXPECT_EQ(sound.TrackId, placed.Tracks->at(1).Id);
  EXPECT_EQ(sound.Start, TimeSpan::zero());
  ASSERT_EQ(placed.Links->size(), 1u);
  EXPECT_EQ(*placed.Links->at(0).Segments, (std::vector<std::string>{picture.Id, sound.Id}));
  // Placing does not touch the footage, so the new project keeps the same list.
  EXPECT_EQ(placed.Footage, empty.Footage);

  // A second file: its picture at the end of the main track, its sound on the audio track that is free from then.
  const Project second = PlacingPlaced(Timeline::PlaceAtEnd(placed, "clip", false));
  // No track is added: the first pair ends at 5 s and the second starts there, and touching is not
  // overlapping.
  EXPECT_EQ(second.Tracks->size(), 2u);
  EXPECT_EQ(PlacingSegment(second, 2).Start, Seconds(5));
  EXPECT_EQ(PlacingSegment(second, 2).TrackId, picture.TrackId);
  EXPECT_EQ(PlacingSegment(second, 3).Start, Seconds(5));
  EXPECT_EQ(PlacingSegment(second, 3).TrackId, sound.TrackId);
  EXPECT_EQ(second.Links->size(), 2u);
}

// The sound must start at 60 s, where the picture on "main" ends, and run to 70 s. The track
// "busy" is taken from 55 to 65 s, so the sound goes to "free" although "busy" comes first. No
// picture comes with it, so no link is made.
TEST(TimelinePlacingTest, SoundAtTheEndStartsWhereTheMainTrackEnds) {
  const Project project = ProjectBuilder()
                              .Video("long", 60, 1920, 1080, false)
                              .Sound("music", 10)
                              .VideoTrack("main")
                              .AudioTrack("busy")
                              .AudioTrack("free")
                              .Piece("picture", "long", "main", 0, 60)
                              .Piece("speech", "music", "busy", 55, 10)
                              .Build();
  const Project placed = PlacingPlaced(Timeline::PlaceAtEnd(project, "music", false));
  const Segment& sound = placed.Segments->back();
  EXPECT_EQ(sound.Start, Seconds(60));
  EXPECT_EQ(sound.TrackId, "free");
  EXPECT_TRUE(placed.Links->empty());
}

// The project mixes its tracks as audio, video, audio, video, so that the position of a new track
// and the choice of a free audio track can be told from the result. Its two segments, "m" and "u",
// take indexes 0 and 1, and dropped ones follow from index 2.
TEST(TimelinePlacingTest, DroppingFootage) {
  const Project project = ProjectBuilder()
                              .Video("clip", 5)
                              .Video("mute", 5, 1920, 1080, false)
                              .Sound("music", 4)
                              .AudioTrack("music1")
                              .VideoTrack("main")
                              .AudioTrack("music2")
                              .VideoTrack("upper")
                              .Piece("m", "clip", "main", 0, 5)
                              .Piece("u", "mute", "upper", 10, 5)
                              .Build();
  struct Row {
    const char* Name;
    const char* Footage;
    // Optional because PlaceAt takes std::nullopt to mean a new track; the rows here all name one.
    std::optional<std::string> Track;
    double Start;
    std::optional<std::string> Message;
  };
  const Row rows[] = {
      {"video on an audio track", "clip", "music1", 0, "Video goes on a video Track."},
      {"sound on a video track", "music", "main", 0, "Sound goes on an audio Track."},
      {"an unknown track", "clip", "gone", 0, "That Track is not in this Project."},
      {"a picture over another", "clip", "main", 4, "That would overlap another Segment."},
      {"sound on a free audio track", "music", "music1", 0, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const Result<Project> dropped = Timeline::PlaceAt(project, row.Footage, false, row.Track, Seconds(row.Start));
    // The overlap row drops 5 s of video at 4 s, which would cover 4 to 9 s while "m" holds "main"
    // until 5 s.
    EXPECT_EQ(dropped.Error(), row.Message);
  }

  // No track: a new video track after the last video track, the picture at its default place.
  const Project onNew = PlacingPlaced(Timeline::PlaceAt(project, "mute", false, std::nullopt, Seconds(-3)));
  // Four tracks become five. The last video track is at index 3, so the new one belongs at index
  // 4.
  ASSERT_EQ(onNew.Tracks->size(), 5u);
  EXPECT_EQ(onNew.Tracks->at(4).Kind, TrackKind::Video);
  const Segment& picture = onNew.Segments->back();
  EXPECT_EQ(picture.TrackId, onNew.Tracks->at(4).Id);
  // The asked start of -3 s is held at zero.
  EXPECT_EQ(picture.Start, TimeSpan::zero());
  // The frame is 1920 by 1080, so a quarter of each side gives 480 by 270. The right edge is at
  // 1422 + 480 = 1902 and the bottom edge at 792 + 270 = 1062, which leaves 18 pixels on both
  // sides.
  EXPECT_EQ(picture.Place, (PixelRect{1422, 792, 480, 270}));

  // Sound with no track: a new audio track at the end.
  const Project soundOnNew = PlacingPlaced(Timeline::PlaceAt(project, "music", false, std::nullopt, Seconds(2)));
  EXPECT_EQ(soundOnNew.Tracks->back().Kind, TrackKind::Audio);
  EXPECT_EQ(soundOnNew.Segments->back().TrackId, soundOnNew.Tracks->back().Id);
  EXPECT_EQ(soundOnNew.Tracks->size(), 5u);

  // A picture on the main track fills the frame; its sound finds a free audio track by itself.
  const Project onMain = PlacingPlaced(Timeline::PlaceAt(project, "clip", false, std::string("main"), Seconds(5)));
  const Segment& mainPicture = onMain.Segments->at(2);
  const Segment& mainSound = onMain.Segments->at(3);
  EXPECT_EQ(mainPicture.Place, std::nullopt);
  // "music1" is empty and comes before "music2", so the sound takes it and no track is added.
  EXPECT_EQ(mainSound.TrackId, "music1");
  EXPECT_EQ(*onMain.Links->at(0).Segments, (std::vector<std::string>{mainPicture.Id, mainSound.Id}));
}

// The first video track in the list is the main track. With only an audio track present, the new
// video track has to go in front of it, and the picture then gets no place of its own, unlike one
// dropped on a new upper track.
TEST(TimelinePlacingTest, DroppingVideoOnAProjectWithoutVideoTracksMakesTheMainTrackAtTheFront) {
  const Project project = ProjectBuilder().Video("clip", 5, 1920, 1080, false).AudioTrack("a").Build();
  const Project placed = PlacingPlaced(Timeline::PlaceAt(project, "clip", false, std::nullopt, Seconds(1)));
  EXPECT_EQ(placed.Tracks->at(0).Kind, TrackKind::Video);
  EXPECT_EQ(placed.Segments->back().Place, std::nullopt);
}

// On "main", "p" covers 3 to 5 s and "next" 8 to 10 s; on "upper", "u" covers 0 to 3 s. The sound
// "s" is linked to "p" and starts 2 s before it, which decides how far the pair can move to the
// left.
Project PlacingMoveProject() {
  return ProjectBuilder()
      .Video("clip", 30)
      .VideoTrack("main")
      .VideoTrack("upper")
      .AudioTrack("sound")
      .Piece("p", "clip", "main", 3, 2)
      .Piece("s", "clip", "sound", 1, 4)
      .Piece("next", "clip", "main", 8, 2)
      .Piece("u", "clip", "upper", 0, 3)
      .Linked({"p", "s"})
      .Build();
}

// The link group moves by one shared distance. Asking "p" to go from 3 to 1 s means 2 s earlier,
// but "s" starts at 1 s and can give only 1 s, so they end at 2 and 0 s. The same limit puts "p"
// at 2 to 4 s in the row for the upper picture, where it still overlaps "u".
TEST(TimelinePlacingTest, MovingTakesTheLinkGroupAlong) {
  const Project project = PlacingMoveProject();
  struct Row {
    const char* Name;
    const char* Segment;
    const char* Track;
    double Start;
    std::optional<std::string> Message;
    // Starts of p, s, next and u afterwards, and p's track.
    std::vector<double> Starts;
    const char* PTrack;
  };
  const Row rows[] = {
      {"2 s earlier when the partner starts at 1 s moves both by 1 s",
       "p",
       "main",
       1,
       std::nullopt,
       {2, 0, 8, 0},
       "main"},
      {"to another video track, the sound stays on its track", "p", "upper", 5, std::nullopt, {5, 3, 8, 0}, "upper"},
      {"touching the neighbour's start", "p", "main", 6, std::nullopt, {6, 4, 8, 0}, "main"},
      {"onto the neighbour", "p", "main", 6.5, "That would overlap another Segment.", {}, ""},
      {"onto the upper picture", "p", "upper", 1, "That would overlap another Segment.", {}, ""},
      {"sound onto a video track", "s", "main", 20, "Sound goes on an audio Track.", {}, ""},
      {"a picture onto an audio track", "next", "sound", 20, "Pictures go on a video Track.", {}, ""},
      {"an unknown segment", "gone", "main", 0, "That Segment is not in this Project.", {}, ""},
      {"an unknown track", "p", "gone", 0, "That Track is not in this Project.", {}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const Result<Project> moved = Timeline::Move(project, row.Segment, row.Track, Seconds(row.Start));
    EXPECT_EQ(moved.Error(), row.Message);
    // Refused rows have no project to read, so their Starts and PTrack stay empty.
    if (!moved.Ok()) continue;
    EXPECT_EQ(ProjectRules::Check(moved.Value()), std::nullopt);
    std::vector<double> starts;
    // Times count in steps of 100 ns, so dividing by 1e7 gives seconds.
    for (const Segment& segment : *moved.Value().Segments) starts.push_back(segment.Start.count() / 1e7);
    EXPECT_EQ(starts, row.Starts);
    EXPECT_EQ(moved.Value().Segments->at(0).TrackId, row.PTrack);
    // A move changes segments only, so the track and link lists must come through unchanged.
    EXPECT_EQ(moved.Value().Tracks, project.Tracks);
    EXPECT_EQ(moved.Value().Links, project.Links);
  }
  // Moved answers an unknown segment with an empty list where Move gives a message.
  EXPECT_TRUE(Timeline::Moved(project, "gone", "main", Seconds(1)).empty());
  // Moved returns just the segments that would move. Taking "s" from 1 to 10 s adds 9 s, which
  // brings its partner "p" from 3 to 12 s.
  const std::vector<Segment> preview = Timeline::Moved(project, "s", "sound", Seconds(10));
  ASSERT_EQ(preview.size(), 2u);
  EXPECT_EQ(preview[0].Id, "p");
  EXPECT_EQ(preview[0].Start, Seconds(12));
  EXPECT_EQ(preview[1].Start, Seconds(10));
}

}  // namespace
}  // namespace pelmorant
