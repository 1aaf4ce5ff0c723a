#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "Pelmorant.App/services/EditEngineAdapter.h"
#include "Pelmorant.App/services/VideoShrinkerAdapter.h"
#include "model/time/Clock.h"
#include "support/MediaFiles.h"
#include "support/PrivateSoundServer.h"
#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;

// The main view model's export and shrink over the program's edit engine and video shrinker, on
// a one-second clip with sound.
class EditJobAdaptersTest : public testing::MainViewModelTest {
 protected:
  void SetUp() override {
    fs::create_directories(recordings_);
    AppPreferences preferences;
    preferences.ScreenRecording = ScreenRecordingSettings{.Folder = recordings_.string()};
    ASSERT_TRUE(preferences.Save(folder_.Path()).Ok());
    vm_->SetEditEngine(engine_);
    vm_->SetVideoShrinker(std::make_shared<VideoShrinkerAdapter>(*pool_, systemClock_));
    Run(vm_->InitializeAsync());
    vm_->SetEditShown(true);
  }
  void TearDown() override {
    SyncWait(engine_->DisposeAsync());
    MainViewModelTest::TearDown();
  }
  static double SecondsOf(const fs::path& file) {
    return std::chrono::duration<double>(EditEngine::Probe(file).Length).count();
  }

  testing::PrivateSoundServer sound_;
  SystemClock systemClock_;
  std::shared_ptr<EditEngineAdapter> engine_ =
      std::make_shared<EditEngineAdapter>(*pool_, systemClock_, [](const std::string&) {});
  fs::path recordings_ = folder_ / "recordings";
};

TEST_F(EditJobAdaptersTest, TheOpenProjectExportsAndTheExportShrinks) {
  const fs::path clip = folder_ / "talk.mp4";
  testing::MakeMedia(clip, "-f lavfi -i testsrc2=s=640x360:r=30:d=1 -f lavfi -i sine=sample_rate=48000:duration=1 "
                           "-pix_fmt yuv420p -c:v libx264 -c:a aac -shortest");
  Run(vm_->AddEditFootageAsync({clip.string()}, true));
  Run(vm_->PendingWork());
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
  EXPECT_EQ(fs::path(*vm_->ShrunkFile()).filename().string(), exported.stem().string() + "-small.mp4");
  EXPECT_NEAR(SecondsOf(*vm_->ShrunkFile()), 1.0, 0.1);
  EXPECT_EQ(std::distance(fs::directory_iterator(recordings_), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace pelmorant
