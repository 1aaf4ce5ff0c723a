#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/EngineTestKit.h"
#include "support/HoldableImaging.h"
#include "support/StillWriter.h"
#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant::testing {

// The main view model over a real engine on a black Live Source, ticked by hand, with the real
// imaging service; the Output Feed is read back after each tick for pixel probes.
class OverlayViewModelTest : public MainViewModelTest {
 protected:
  OverlayViewModelTest() : OverlayViewModelTest(std::make_shared<FlatLiveSource>(16)) {}
  explicit OverlayViewModelTest(std::shared_ptr<FlatLiveSource> flat, EngineServices services = ManualClocks().Services())
      : MainViewModelTest(flat, std::move(services)), flat_(std::move(flat)) {
    feed_ = std::make_unique<FeedView>(engine_->FeedName());
    vm_->SetPhotoImaging(imaging_);
    Run(vm_->InitializeAsync());
  }

  // A frame arrives, the engine composes it into the Output Feed, and the feed is read back.
  void TickFeed() {
    flat_->Send();
    clocks_.Advance(333'333);
    engine_->RunTick();
    ui_->RunPending();
    ASSERT_EQ(feed_->Read(clocks_.UtcNow()).Status, FrameReadStatus::Fresh);
  }
  int Luma(int x, int y) const { return feed_->Frame()[static_cast<std::size_t>(y) * kNv12Width + x]; }
  static bool IsWhite(int luma) { return luma > 200; }
  static bool IsBlack(int luma) { return luma < 30; }

  // A white square picture added through the view model at (100, 100).
  void AddWhitePicture(const std::filesystem::path& path, int side) {
    std::filesystem::create_directories(path.parent_path());
    WritePng(path, side, side, std::vector<std::uint8_t>(static_cast<std::size_t>(side) * side * 4, 255));
    Run(vm_->AddImageOverlayAsync(path));
    ASSERT_FALSE(vm_->ErrorMessage().has_value()) << *vm_->ErrorMessage();
  }

  Overlay Selected() const {
    const std::optional<Overlay> model = vm_->SelectedOverlayModel();
    EXPECT_TRUE(model.has_value());
    return model.value_or(Overlay{});
  }
  PixelRect SelectedRect() const { return vm_->SelectedOverlayRect().value_or(PixelRect{}); }

  // The files in the data folder's "Drawings", by name.
  std::vector<std::string> DrawingFiles() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(vm_->DrawingsFolder(), error)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::shared_ptr<FlatLiveSource> flat_;
  std::unique_ptr<FeedView> feed_;
  std::shared_ptr<HoldableImaging> imaging_ = std::make_shared<HoldableImaging>(*pool_, *ui_);
};

}  // namespace pelmorant::testing
