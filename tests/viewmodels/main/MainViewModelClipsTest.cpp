/*
 * Checks the clip list and the recording button of the main view model, on success and on failure.
 * The tests act on vm_ and then compare its properties with the property names gathered in
 * raised_, so both the state and its announcement are covered. Failures are provoked through
 * switches on host_, through a bad file or through a lost camera, and they should end as text in
 * ErrorMessage with ClipsBusy off again. Tests that do their own setup call InitializeAsync before
 * anything else.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "viewmodels/main/MainViewModelTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

using MainViewModelClipsTest = MainViewModelTest;

// Flattens the rows into strings in list order, with a star after a selected name. One comparison
// then covers order, names and selection: Wave selected above Beach gives {"Wave*", "Beach"}.
std::vector<std::string> Names(const MainViewModel& vm) {
  std::vector<std::string> names;
  for (const auto& row : vm.Clips()->Items()) names.push_back(row->Name + (row->IsSelected ? "*" : ""));
  return names;
}

TEST_F(MainViewModelClipsTest, ClipOperationsShowTheirOutcomeAndRefreshTheList) {
  Run(vm_->InitializeAsync());
  Tick();
  ImportClip("Wave");
  ImportClip("Beach");
  // The cases share one view model and run in this order, so each List is also the starting point
  // of the next case. "delete" looks up "Sea", which exists only because the case before it
  // renamed "Beach". Moving or removing a case means reworking those after it.
  const struct {
    const char* Operation;
    std::function<void()> Act;
    std::optional<std::string> Error;
    std::vector<std::string> List;
    bool Busy;  // ClipsBusy went on and off around it
  } cases[] = {
      {"select", [&] { SelectClip("Wave"); }, std::nullopt, {"Wave*", "Beach"}, true},
      {"select the selected row again", [&] { SelectClip("Wave"); }, std::nullopt, {"Wave*", "Beach"}, false},
      {"import a file that is no video",
       [&] {
         std::ofstream(folder_ / "notes.mp4") << "not a video";
         Run(vm_->ImportClipAsync(folder_ / "notes.mp4"));
       },
       "Not imported: ",
       {"Wave*", "Beach"},
       true},
      {"rename to a taken name",
       [&] { EXPECT_FALSE(vm_->RenameClip(*Row("Beach"), "wave")); },
       "There is already a Clip called \"wave\".",
       {"Wave*", "Beach"},
       false},
      {"rename", [&] { EXPECT_TRUE(vm_->RenameClip(*Row("Beach"), "Sea")); }, std::nullopt, {"Wave*", "Sea"}, false},
      {"delete", [&] { Run(vm_->DeleteClipAsync(Row("Sea"))); }, std::nullopt, {"Wave*"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Operation);
    // The error goes first and the recorded names second, so whatever the reset announces is
    // dropped and raised_ holds only what Act caused.
    vm_->SetErrorMessage(std::nullopt);
    raised_.clear();
    c.Act();
    if (c.Error) {
      ASSERT_TRUE(vm_->ErrorMessage());
      // Only the start of the message is compared, because the import case lists just "Not
      // imported: " and leaves the cause after it open.
      EXPECT_EQ(vm_->ErrorMessage()->substr(0, c.Error->size()), *c.Error);
    } else {
      EXPECT_EQ(vm_->ErrorMessage(), std::nullopt);
    }
    EXPECT_EQ(Names(*vm_), c.List);
    EXPECT_EQ(WasRaised("ClipsBusy"), c.Busy);
    EXPECT_EQ(WasRaised("CanEditClips"), c.Busy);
    EXPECT_FALSE(vm_->ClipsBusy());
    EXPECT_TRUE(vm_->CanEditClips());
    // Reads as "busy implies SelectedClip was raised". Cases that were not busy pass either way,
    // so a plain rename may raise it or not.
    EXPECT_TRUE(WasRaised("SelectedClip") || !c.Busy);
  }
  ASSERT_TRUE(vm_->SelectedClip());
  EXPECT_EQ(vm_->SelectedClip()->Name, "Wave");
}

// A refused rename reports its reason only while no error is showing. The table above sees the
// "already a Clip" text because it empties the error first; here the earlier message has to
// survive, and the false result alone tells the caller.
TEST_F(MainViewModelClipsTest, AFailedRenameKeepsAnEarlierError) {
  Run(vm_->InitializeAsync());
  ImportClip("Wave");
  ImportClip("Beach");
  vm_->ShowError("Something else went wrong.");
  EXPECT_FALSE(vm_->RenameClip(*Row("Beach"), "Wave"));
  EXPECT_EQ(vm_->ErrorMessage(), "Something else went wrong.");
}

TEST_F(MainViewModelClipsTest, ChoosingAClipOnTheStandInIsIgnoredAndTheListShowsTheSelectionAgain) {
  ShowWaveOnTheStandIn();
  raised_.clear();
  vm_->SetSelectedClip(Row("Beach"));
  EXPECT_FALSE(WasRaised("SelectedClip")) << "told later, once the list has finished its own change";
  // The announcement waits in the UI queue, so it appears only once the queue runs. It is raised
  // although the selection stayed "Wave", which lets a list that already highlights "Beach" go
  // back.
  ui_->RunPending();
  EXPECT_EQ(raised_, std::vector<std::string>{"SelectedClip"});
  EXPECT_EQ(vm_->SelectedClip()->Name, "Wave");
  EXPECT_EQ(engine_->SelectedClip()->Name, "Wave");
}

// Takes one view model through a refusal, a throwing start, a good start and a throwing stop. A
// refusal is shown word for word, while an exception gets the name of the failed action in front
// of its text.
TEST_F(MainViewModelClipsTest, RecordingCallsThatRefuseOrThrowSayWhatFailed) {
  Run(vm_->InitializeAsync());
  Tick();
  host_->RefuseStart = "Cannot record: the Live Source is Lost.";
  Run(vm_->RecordOrStopAsync());
  EXPECT_EQ(vm_->ErrorMessage(), "Cannot record: the Live Source is Lost.");
  EXPECT_FALSE(vm_->IsRecording());
  EXPECT_FALSE(vm_->ClipsBusy());

  host_->RefuseStart.reset();
  host_->ThrowOnStart = true;
  Run(vm_->RecordOrStopAsync());
  EXPECT_EQ(vm_->ErrorMessage(), "Start recording failed: the encoder vanished");
  EXPECT_FALSE(vm_->ClipsBusy());
  EXPECT_FALSE(vm_->IsRecording());

  host_->ThrowOnStart = false;
  Run(vm_->RecordOrStopAsync());
  ASSERT_TRUE(vm_->IsRecording());
  EXPECT_EQ(vm_->RecordButtonText(), "Stop");
  host_->ThrowOnStop = true;
  // The same call stops here because a recording is running. When the stop throws, IsRecording has
  // to stay true, otherwise the button would offer a new recording while the engine is still busy
  // with the old one.
  Run(vm_->RecordOrStopAsync());
  EXPECT_EQ(vm_->ErrorMessage(), "Stop recording failed: the muxer vanished");
  EXPECT_TRUE(vm_->IsRecording()) << "the engine still records";
  EXPECT_FALSE(vm_->ClipsBusy());

  // The log names the exception type as well, which the message shown to the user leaves out.
  const std::vector<std::string> log = Logged();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Start recording failed unexpectedly: std::runtime_error: the encoder vanished"),
            log.end());
  EXPECT_NE(
      std::find(log.begin(), log.end(), "Stop recording failed unexpectedly: std::runtime_error: the muxer vanished"),
      log.end());
}

TEST_F(MainViewModelClipsTest, TheRecordingClearsWhenTheEngineDiscardsItOnALostCamera) {
  Run(vm_->InitializeAsync());
  Tick();
  Run(vm_->RecordOrStopAsync());
  ASSERT_TRUE(vm_->IsRecording());
  // 95 seconds are one minute and 35 seconds, hence "1:35". The text is read after
  // RefreshRecordingTime, which brings it up to the moved clock.
  clock_->Advance(95 * kTicksPerSecond);
  vm_->RefreshRecordingTime();
  EXPECT_EQ(vm_->RecordingText(), "Recording 1:35");
  EXPECT_EQ(vm_->StatusChipText(), "LIVE · Recording 1:35");
  LoseCamera();
  EXPECT_FALSE(vm_->IsRecording());
  EXPECT_EQ(vm_->RecordButtonText(), "Record");
  EXPECT_EQ(vm_->RecordingText(), std::nullopt);
  EXPECT_EQ(vm_->ErrorMessage(),
            "Recording stopped and discarded: the Live Source became unavailable, and a Clip with a gap cannot be used "
            "as a Stand-In.");
}

}  // namespace
}  // namespace pelmorant
