#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>

#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

// Pattern frames sent 30 times a second, counted as they go out.
class CountedFrames {
 public:
  std::span<const std::uint8_t> Frame(std::uint64_t seed) {
    {
      std::lock_guard lock(mutex_);
      sent_ = seed;
    }
    sentMore_.notify_all();
    return frames_.Frame(seed);
  }
  // Waits until `count` more frames went out; whether they did within the cap.
  bool WaitForMore(std::uint64_t count) {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = sent_ + count;
    return sentMore_.wait_for(lock, kWaitCap, [&] { return sent_ >= target; });
  }

 private:
  static constexpr auto kWaitCap = std::chrono::seconds(30);
  std::mutex mutex_;
  std::condition_variable sentMore_;
  std::uint64_t sent_ = 0;
  PatternFrames frames_;
};

// The engine runs its own tick on a camera that sends 30 frames a second.
class MainViewModelRecordingTest : public MainViewModelTest {
 protected:
  MainViewModelRecordingTest()
      : MainViewModelTest(std::make_shared<PacedPatternSource>(
                              [frames = frames_](std::uint64_t seed) { return frames->Frame(seed); }),
                          EngineServices{}) {}

  // Runs the UI queue until the indicator shows `kind`.
  void WaitForIndicator(IndicatorKind kind) {
    ui_->RunUntil([&] { return vm_->Indicator() == kind; });
  }

  static inline std::shared_ptr<CountedFrames> frames_ = std::make_shared<CountedFrames>();
};

TEST_F(MainViewModelRecordingTest, ARecordingBecomesAClipInTheList) {
  Run(vm_->InitializeAsync());
  WaitForIndicator(IndicatorKind::Live);
  Run(vm_->RecordOrStopAsync());
  ASSERT_TRUE(vm_->IsRecording()) << vm_->ErrorMessage().value_or("");
  EXPECT_EQ(vm_->RecordingText(), "Recording 0:00");
  clock_->Advance(62 * kTicksPerMinute + 5 * kTicksPerSecond);
  vm_->RefreshRecordingTime();
  EXPECT_EQ(vm_->RecordingText(), "Recording 62:05");
  EXPECT_EQ(vm_->RecordButtonAccessibleName(), "Stop recording");
  // No Persona photo is chosen while a Clip recording runs.
  EXPECT_FALSE(vm_->CanChoosePersonaPhoto());
  Run(vm_->ChoosePersonaPhotoAsync("/photos/me.png"));
  EXPECT_EQ(vm_->PersonaPhotoName(), std::nullopt);
  // Eight times the 30 frames a Clip needs, as the encoder drops frames on a busy machine.
  ASSERT_TRUE(frames_->WaitForMore(240));
  Run(vm_->RecordOrStopAsync());
  EXPECT_EQ(vm_->ErrorMessage(), std::nullopt);
  EXPECT_FALSE(vm_->IsRecording());
  EXPECT_EQ(vm_->RecordingText(), std::nullopt);
  ASSERT_EQ(vm_->Clips()->Count(), 1u);
  EXPECT_TRUE(vm_->Clips()->Items()[0]->Name.starts_with("Clip "));
  EXPECT_NE(vm_->Clips()->Items()[0]->DurationText, "?");
}

}  // namespace
}  // namespace pelmorant
