#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/camera/PelmorantEngine.h"
#include "model/core/BindableMembers.h"
#include "model/core/ManualDispatcher.h"
#include "model/core/ThreadPool.h"
#include "support/EngineClocks.h"
#include "support/FakeLiveSources.h"
#include "support/ManualTimeProvider.h"
#include "support/MediaFiles.h"
#include "support/RunTask.h"
#include "support/TempFolder.h"
#include "support/TestEngineHost.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant::testing {

// Names the view model announces for blocks that are not built yet; everything else it announces
// must be one of its bindable members.
// The pet action buttons are a list of records the main window reads when it builds them.
inline const std::vector<std::string_view> kNamesOfLaterBlocks = {
    "CanSenseFace", "EditExportFolder", "EditFootageFolder", "SelectedPetActions",
    // The settings records of the Bubble and Screen Ink, which only the shell reads.
    "Bubble", "ScreenInk"};

// The inode of a file (0 when there is none): a file replaced by a save has a new one.
inline ino_t Inode(const std::filesystem::path& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Values the view model announces for readers in C++: times for the timeline control, the
// export's estimate in bytes (a 64-bit number; the window binds its text), the blur's
// rectangle and frame in pixels, which the window's drawing reads, and the guest stage's scene.
inline const std::vector<std::string_view> kNamesForTheTimeline = {
    "EditLength", "EditPlayhead", "EditTimelineShown", "EditExportEstimateBytes", "EditBlurRect", "EditBlurFrame",
    "GuestScene"};

// A main view model on a real engine whose ticks the test runs by hand (fades of 2 ticks), with
// a fake Live Source, a manual wall clock, a manual UI dispatcher (the test's thread) and a
// thread pool. Every property name announced is recorded.
class MainViewModelTest : public ::testing::Test {
 protected:
  MainViewModelTest() : MainViewModelTest(std::make_shared<FakeLiveSource>(), ManualClocks().Services()) {}
  // An engine on `source` with `services` (its own tick thread unless they ask for manual ticks).
  MainViewModelTest(std::shared_ptr<ILiveSource> source, EngineServices services)
      : source_(std::dynamic_pointer_cast<FakeLiveSource>(source)) {
    if (services.ManualTick) {
      // The test's clocks, keeping the virtual camera and the face sensors the test asked for.
      VirtualCameraFactory virtualCamera = std::move(services.CreateVirtualCamera);
      FaceSensorLoader faceSensor = std::move(services.LoadFaceSensor);
      services = clocks_.Services();
      services.CreateVirtualCamera = std::move(virtualCamera);
      services.LoadFaceSensor = std::move(faceSensor);
    }
    EngineOptions options;
    options.DataFolder = folder_.Path();
    options.FaceModelsFolder = folder_ / "models";
    options.CreateVirtualCamera = false;
    options.FadeTicks = 1;
    engine_ = PelmorantEngine::StartAsync(
                  options, std::move(source), [this](const std::string& line) { AddLog(line); }, std::move(services))
                  .Engine;
    host_ = std::make_shared<TestEngineHost>(engine_, pool_, folder_ / "ai");
    host_->ProgramFolder = folder_ / "program";
    host_->PetsFolder = folder_ / "Pets";
    vm_ = MainViewModel::Create(host_, nullptr, folder_.Path(), folder_ / "program", clock_, ui_, pool_);
    vm_->SetLog([this](const std::string& line) { AddLog(line); });
    vm_->SubscribePropertyChanged(
        [this](Observable&, const PropertyChangedEventArgs& args) { raised_.emplace_back(args.PropertyName); });
  }

  ~MainViewModelTest() override {
    vm_.reset();
    ui_->RunPending();
    engine_->DisposeAsync().Wait();
  }

  void TearDown() override {
    const BindMemberList& members = MainViewModel::BindableMembers();
    for (const std::string& name : raised_) {
      const bool later =
          std::find(kNamesOfLaterBlocks.begin(), kNamesOfLaterBlocks.end(), name) != kNamesOfLaterBlocks.end();
      const bool forTimeline =
          std::find(kNamesForTheTimeline.begin(), kNamesForTheTimeline.end(), name) != kNamesForTheTimeline.end();
      EXPECT_TRUE(members.Find(name) || later || forTimeline) << name << " is announced but not bindable";
    }
  }

  // Runs `task` from the UI thread to its end, running the UI queue meanwhile.
  void Run(Task<> task) {
    RunToEnd(std::move(task), [this](const std::function<bool()>& done) { ui_->RunUntil(done); });
  }

  // One engine tick 1/30 s later with a fresh camera frame (or none), then what it posted.
  void Tick(bool withFrame = true) {
    if (withFrame) source_->Send(++seed_);
    clocks_.Advance(333'333);
    engine_->RunTick();
    ui_->RunPending();
  }
  // No frame for over 0.5 s: the engine reports the Live Source lost.
  void LoseCamera() {
    clocks_.Advance(6 * kTicksPerSecond / 10);
    Tick(false);
  }

  // Makes a small numbered video and imports it through the view model.
  void ImportClip(const std::string& name, int frames = 45) {
    const std::filesystem::path path = folder_ / "media" / (name + ".mp4");
    std::filesystem::create_directories(path.parent_path());
    MakeNumberedClip(path, frames);
    Run(vm_->ImportClipAsync(path));
  }
  std::shared_ptr<ClipItemViewModel> Row(const std::string& name) {
    for (const auto& row : vm_->Clips()->Items()) {
      if (row->Name == name) return row;
    }
    return nullptr;
  }
  void SelectClip(const std::string& name) {
    vm_->SetSelectedClip(Row(name));
    Run(vm_->PendingWork());
  }

  // Initialised with the camera Ok, "Wave" and "Beach" imported, and "Wave" on the Stand-In.
  void ShowWaveOnTheStandIn() {
    Run(vm_->InitializeAsync());
    Tick();
    ImportClip("Wave");
    ImportClip("Beach");
    SelectClip("Wave");
    vm_->Switch();
    Tick();
    Tick();
    ASSERT_EQ(vm_->State(), SwitchState::StandIn);
  }

  std::vector<std::string> TakeRaised() { return std::exchange(raised_, {}); }
  bool WasRaised(std::string_view name) const {
    return std::find(raised_.begin(), raised_.end(), name) != raised_.end();
  }
  std::vector<std::string> Logged() {
    std::lock_guard lock(logMutex_);
    return logged_;
  }

  TempFolder folder_;
  ManualClocks clocks_;
  // Null for an engine on another source.
  std::shared_ptr<FakeLiveSource> source_;
  std::shared_ptr<ManualTimeProvider> clock_ = std::make_shared<ManualTimeProvider>();
  std::shared_ptr<ManualDispatcher> ui_ = std::make_shared<ManualDispatcher>();
  std::shared_ptr<ThreadPool> pool_ = std::make_shared<ThreadPool>(2, "Pelmorant test pool");
  std::shared_ptr<PelmorantEngine> engine_;
  std::shared_ptr<TestEngineHost> host_;
  std::shared_ptr<MainViewModel> vm_;
  std::vector<std::string> raised_;
  std::uint64_t seed_ = 0;

 private:
  void AddLog(const std::string& line) {
    std::lock_guard lock(logMutex_);
    logged_.push_back(line);
  }
  std::mutex logMutex_;
  std::vector<std::string> logged_;
};

}  // namespace pelmorant::testing
