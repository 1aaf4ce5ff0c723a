/*
 * Drives export, shrinking, blurring and silence search through the main view model, with the real
 * adapters behind it and short generated clips as footage. Jobs start on the view model and run to
 * their end before a test looks at the files, the project or the status text. The adapters share
 * the base fixture's thread pool. Results are checked by probing the written files and by making
 * sure no working files stay behind.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "Pelmorant.App/services/EditEngineAdapter.h"
#include "Pelmorant.App/services/SoundLevelsAdapter.h"
#include "Pelmorant.App/services/VideoBlurrerAdapter.h"
#include "Pelmorant.App/services/VideoShrinkerAdapter.h"
#include "model/edit/Timeline.h"
#include "model/time/Clock.h"
#include "support/MediaFiles.h"
#include "support/PrivateSoundServer.h"
#include "support/RunTask.h"
#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;

// The main view model's media jobs over the program's edit engine, video shrinker, video blurrer
// and sound-level reader, on clips made by ffmpeg.
class EditJobAdaptersTest : public testing::MainViewModelTest {
 protected:
  // The recordings folder is saved to the preferences, and the adapters are set, before the view
  // model initializes; the export then lands in that folder.
  void SetUp() override {
    fs::create_directories(recordings_);
    AppPreferences preferences;
    preferences.ScreenRecording = ScreenRecordingSettings{.Folder = recordings_.string()};
    ASSERT_TRUE(preferences.Save(folder_.Path()).Ok());
    vm_->SetEditEngine(engine_);
    vm_->SetVideoShrinker(std::make_shared<VideoShrinkerAdapter>(*pool_, systemClock_));
    vm_->SetVideoBlurrer(std::make_shared<VideoBlurrerAdapter>(*pool_, systemClock_));
    vm_->SetSoundLevels(std::make_shared<SoundLevelsAdapter>(*pool_));
    Run(vm_->InitializeAsync());
    vm_->SetEditShown(true);
  }
  // The engine works on the base fixture's pool, so it is closed before the base class tears down.
  void TearDown() override {
    SyncWait(engine_->DisposeAsync());
    MainViewModelTest::TearDown();
  }
  // A one-second 640 x 360 clip with a tone, placed on the timeline.
  fs::path PlacedClip() {
    const fs::path clip = folder_ / "talk.mp4";
    testing::MakeMedia(clip, "-f lavfi -i testsrc2=s=640x360:r=30:d=1 -f lavfi -i sine=sample_rate=48000:duration=1 "
                             "-pix_fmt yuv420p -c:v libx264 -c:a aac -shortest");
    Run(vm_->AddEditFootageAsync({clip.string()}, true));
    Run(vm_->PendingWork());
    return clip;
  }
  // The footage path of the first segment on a video track, skipping sound segments; empty when
  // there is none. It reads a copy of the open project.
  std::string PicturePath() const {
    const Project open = *vm_->OpenProject();
    for (const Segment& segment : Timeline::Items(open.Segments)) {
      if (Timeline::FindTrack(open, segment.TrackId)->Kind == TrackKind::Video) {
        return Timeline::FindFootage(open, segment.FootageId)->Path;
      }
    }
    return "";
  }
  static double SecondsOf(const fs::path& file) {
    return std::chrono::duration<double>(EditEngine::Probe(file).Length).count();
  }

  testing::PrivateSoundServer sound_;
  SystemClock systemClock_;
  std::shared_ptr<EditEngineAdapter> engine_ =
      std::make_shared<EditEngineAdapter>(*pool_, systemClock_, [](const std::string&) {});
  // Built from the base class's folder_, which exists by the time this member is initialized.
  fs::path recordings_ = folder_ / "recordings";
};

TEST_F(EditJobAdaptersTest, TheOpenProjectExportsAndTheExportShrinks) {
  PlacedClip();
  ASSERT_TRUE(vm_->ExportEdit());
  Run(vm_->PendingWork());
  ASSERT_EQ(vm_->ErrorMessage(), std::nullopt);
  ASSERT_TRUE(vm_->EditExportedFile());
  const fs::path exported = *vm_->EditExportedFile();
  EXPECT_EQ(exported.parent_path(), recordings_);
  EXPECT_NEAR(SecondsOf(exported), 1.0, 0.1);
  EXPECT_EQ(vm_->EditExportProgress(), 1.0);

  vm_->SetShrinkResolutionIndex(3);
  ASSERT_TRUE(vm_->ShrinkVideo(exported.string()));
  Run(vm_->PendingWork());
  ASSERT_EQ(vm_->ErrorMessage(), std::nullopt);
  ASSERT_TRUE(vm_->ShrunkFile());
  // The shrunk copy takes the export's name with "-small" added, as "talk-small.mp4" for
  // "talk.mp4".
  EXPECT_EQ(fs::path(*vm_->ShrunkFile()).filename().string(), exported.stem().string() + "-small.mp4");
  EXPECT_NEAR(SecondsOf(*vm_->ShrunkFile()), 1.0, 0.1);
  // Just the export and its shrunk copy: neither job left a working file.
  EXPECT_EQ(std::distance(fs::directory_iterator(recordings_), fs::directory_iterator()), 2);
}

TEST_F(EditJobAdaptersTest, ABlurredCopyTakesThePlaceOfTheFootage) {
  const fs::path clip = PlacedClip();
  const auto picture = vm_->EditTracks()->Items().front()->Segments->at(0);
  vm_->SelectEditSegment(picture.Id);
  ASSERT_TRUE(vm_->StartEditBlurArea());
  // Half the width and half the height from the top left corner: a quarter of the picture.
  vm_->SetEditBlurRect(PixelRect{0, 0, vm_->EditBlurFrame().Width / 2, vm_->EditBlurFrame().Height / 2});
  // The blur needs the dispatcher to run while it is awaited, so waiting on it plainly would not
  // do.
  ASSERT_TRUE(testing::RunOnDispatcher(*ui_, vm_->ApplyEditBlurAsync())) << vm_->ErrorMessage().value_or("");
  const fs::path copy = folder_ / "talk-blurred.mp4";
  // The segment now points to the copy beside the original, not to the original.
  EXPECT_EQ(PicturePath(), copy.string());
  EXPECT_NEAR(SecondsOf(copy), 1.0, 0.1);
  EXPECT_EQ(vm_->EditBlurStatus(), "Blurred an area of talk.mp4 into talk-blurred.mp4.");
  // The working file is gone once the copy is complete.
  EXPECT_FALSE(fs::exists(folder_ / "talk-blurred (blurring).part"));
}

TEST_F(EditJobAdaptersTest, AQuietMiddleOfAToneIsMarkedAsASilence) {
  const fs::path clip = folder_ / "tone.mp4";
  // The tone is muted from 0.8 to 2.2 s, leaving 1.4 s of quiet with sound on both sides.
  testing::MakeMedia(clip, "-f lavfi -i testsrc2=s=320x180:r=30:d=3 -f lavfi -i sine=sample_rate=48000:duration=3 "
                           "-af \"volume=enable='between(t,0.8,2.2)':volume=0\" -pix_fmt yuv420p -c:v libx264 -c:a aac "
                           "-shortest");
  Run(vm_->AddEditFootageAsync({clip.string()}, true));
  Run(vm_->PendingWork());
  EXPECT_EQ(testing::RunOnDispatcher(*ui_, vm_->RemoveEditSilencesAsync()), "Found 1 silence")
      << vm_->ErrorMessage().value_or("");
  // The first run marks the silence; the button then offers to delete it.
  EXPECT_EQ(vm_->EditSilenceButtonText(), "Delete silences");
}

}  // namespace
}  // namespace pelmorant
