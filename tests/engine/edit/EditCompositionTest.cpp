/*
 * Checks the composition that EditEngine builds from a project, comparing its clips, overlay
 * layers, audio tracks and frame size with expected values and exporting nothing. The suite setup
 * makes three small media files, and both tests point their builder-made projects at that folder.
 * Expected pieces are worked out from the durations read back from those files, so they follow
 * what the encoder really wrote. The blocking call is tried on a table of projects, the
 * asynchronous one on the first of them. A last test covers footage that is absent or is not
 * media.
 */
#include "engine/edit/EditComposition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/edit/EditEngine.h"
#include "model/core/ThreadPool.h"
#include "model/edit/ProjectBuilder.h"
#include "model/edit/Timeline.h"
#include "platform/ffmpeg/MediaFacts.h"
#include "support/Files.h"
#include "support/MediaFiles.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::ProjectBuilder;
using testing::Seconds;

// Footage files for the builder's ids: "a" a 2 s picture with sound, "m" a 2 s picture without,
// "s" 3 s of sound.
class EditCompositionTest : public ::testing::Test {
 protected:
  // Runs once for the suite, so its tests share these files and must leave them unchanged. The
  // folder has to exist before the first MakeMedia, because Path dereferences folder_.
  static void SetUpTestSuite() {
    folder_ = new testing::TempFolder();
    const std::string picture = "-f lavfi -i color=c=gray:s=64x48:r=10:d=2 ";
    testing::MakeMedia(Path("a.mp4"), picture + "-f lavfi -i sine=sample_rate=48000:duration=2 -c:v libx264 -c:a aac");
    testing::MakeMedia(Path("m.mp4"), picture + "-c:v libx264");
    testing::MakeMedia(Path("s.m4a"), "-f lavfi -i sine=sample_rate=48000:duration=3 -c:a aac");
  }
  static void TearDownTestSuite() { delete folder_; }

  static std::filesystem::path Path(const std::string& name) { return *folder_ / name; }

  // The project with each footage's path moved into the test's folder.
  static Project WithLocalFiles(Project project) { return testing::WithFilesIn(std::move(project), folder_->Path()); }

  // The piece of a test file that a segment shows.
  static CompositionSource Piece(const std::string& file, double inPoint, double length) {
    // The real duration is read because an encoded file may not last exactly the 2 or 3 s asked
    // for.
    const TimeSpan duration(ReadMediaFacts(Path(file)).Duration);
    // The last value is what remains of the file after the piece, held at zero when the piece runs
    // past the end: for 2 s of file, in-point 1 and length 3 it is max(0, 2 - 4) = 0.
    return {Path(file), duration, Seconds(inPoint), std::max(TimeSpan::zero(), duration - Seconds(inPoint + length))};
  }

  // Owned by the suite: set in SetUpTestSuite, deleted in TearDownTestSuite, and null outside that
  // span.
  static testing::TempFolder* folder_;
};

testing::TempFolder* EditCompositionTest::folder_ = nullptr;

TEST_F(EditCompositionTest, FollowsTheProjectsTracks) {
  // A clip with no source stands for black.
  const auto black = [](double seconds) { return CompositionClip{std::nullopt, Seconds(seconds)}; };
  const auto clip = [](const std::string& file, double inPoint, double length) {
    // The clip lasts as long as its source can supply, not as long as was asked, so a piece longer
    // than its file gives a shorter clip and the caller adds the black that follows.
    const CompositionSource source = Piece(file, inPoint, length);
    return CompositionClip{source, source.Length()};
  };
  const auto base = [] { return ProjectBuilder().Video("a", 2, 64, 48).Video("m", 2, 64, 48, false).Sound("s", 3); };
  // The numbers given to Piece are start, length and in-point in seconds. With 5, 1, 0.5 the
  // picture starts at 5 s and shows 1 s from 0.5 s into the file, hence black(5) and then the
  // clip.
  const struct {
    const char* name;
    Project project;
    // Main-track clips lie end to end, so gaps and tails are explicit black: a 1 s picture under 3
    // s of sound gives the clip and then black(2).
    std::vector<CompositionClip> clips;
    // One inner list for the video track above the first, empty outer list when there is no such
    // track.
    std::vector<std::vector<CompositionOverlay>> layers;
    std::vector<CompositionAudio> sound;
  } cases[] = {
      {"main track from 5 s",
       base().VideoTrack("v").Piece("1", "a", "v", 5, 1, 0.5).Build(),
       {black(5), clip("a.mp4", 0.5, 1)},
       {},
       {}},
      {"gaps between pieces",
       base().VideoTrack("v").Piece("1", "a", "v", 0, 1).Piece("2", "m", "v", 1.5, 0.5, 1).Build(),
       {clip("a.mp4", 0, 1), black(0.5), clip("m.mp4", 1, 0.5)},
       {},
       {}},
      {"sound past the last picture",
       base().VideoTrack("v").AudioTrack("t").Piece("1", "a", "v", 0, 1).Piece("2", "s", "t", 0, 3).Build(),
       {clip("a.mp4", 0, 1), black(2)},
       {},
       {{Piece("s.m4a", 0, 3), Seconds(0), 1.0}}},
      {"no video track",
       base().AudioTrack("t").Piece("1", "s", "t", 1, 2).Build(),
       {black(3)},
       {},
       {{Piece("s.m4a", 0, 2), Seconds(1), 1.0}}},
      {"a piece past the file's end",
       base().VideoTrack("v").Piece("1", "a", "v", 0, 3, 1).Build(),
       {clip("a.mp4", 1, 3), CompositionClip{std::nullopt, Seconds(3) - Piece("a.mp4", 1, 3).Length()}},
       {},
       {}},
      {"pictures on the audio track with and without sound",
       base()
           .AudioTrack("t")
           .Piece("1", "m", "t", 0, 1)
           .Piece("2", "a", "t", 1, 1)
           .With([](Segment& s) { s.Volume = 0.5; })
           .Build(),
       {black(2)},
       {},
       {{Piece("a.mp4", 0, 1), Seconds(1), 0.5}}},
      {"a muted track is still mixed, silent",
       base().AudioTrack("t", true).Piece("1", "s", "t", 0, 1).Build(),
       {black(1)},
       {},
       {{Piece("s.m4a", 0, 1), Seconds(0), 0.0}}},
      {"upper pictures",
       base()
           .VideoTrack("v")
           .VideoTrack("u")
           .Piece("1", "a", "v", 0, 2)
           .Piece("2", "m", "u", 0.5, 1)
           .With([](Segment& s) {
             s.Place = PixelRect{3, 5, 21, 13};
             s.Opacity = 0.5;
           })
           .Build(),
       {clip("a.mp4", 0, 2)},
       {{{Piece("m.mp4", 0, 1), PixelRect{3, 5, 21, 13}, 0.5, Seconds(0.5)}}},
       {}},
  };
  ThreadPool pool(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The paths must be moved before building, since the expected pieces carry paths in the test's
    // folder.
    const Project project = WithLocalFiles(c.project);
    const EditComposition composition = EditEngine::BuildComposition(project);
    EXPECT_EQ(composition.FrameSize, Timeline::FrameSize(project));
    EXPECT_EQ(composition.Clips, c.clips);
    EXPECT_EQ(composition.OverlayLayers, c.layers);
    EXPECT_EQ(composition.AudioTracks, c.sound);
  }
  ThreadPool back(1);
  // SyncWait blocks until the composition is ready, so the two pools outlive the work given to
  // them.
  const EditComposition built =
      SyncWait(EditEngine::BuildCompositionAsync(WithLocalFiles(cases[0].project), pool, back));
  EXPECT_EQ(built.Clips, cases[0].clips);
}

// "absent" was never created, while "text" exists but holds no media, so a missing file and an
// unreadable one must both be reported by path.
TEST_F(EditCompositionTest, AFileThatCannotBeOpenedFailsNamingIt) {
  testing::WriteText(Path("text.mp4"), "This is no media at all.\n");
  for (const char* footage : {"absent", "text"}) {
    SCOPED_TRACE(footage);
    const Project project =
        WithLocalFiles(ProjectBuilder().Video(footage, 2).VideoTrack("v").Piece("1", footage, "v", 0, 1).Build());
    try {
      EditEngine::BuildComposition(project);
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& error) {
      // Calling rfind with position 0 tests for a prefix. Only the part up to the path is
      // compared, as the reason after it can differ between the two cases.
      EXPECT_EQ(
          std::string(error.what()).rfind("Could not open " + Path(std::string(footage) + ".mp4").string() + ": ", 0),
          0u)
          << error.what();
    }
  }
}

}  // namespace
}  // namespace pelmorant
