/*
 * Drives the screen recording members of the main view model against a fake capture service, so
 * nothing on the screen is captured. The fixture makes a recordings folder inside the test's own
 * folder and hands the fake to the view model. A typical test loads preferences with Initialize,
 * queues a recording with Prepare and calls Record, which starts on one press and stops on the
 * next. It then compares what the view model shows with what the fake noted down: the choices it
 * was started with and the paths it was asked to reveal. Tests that look inside a start or a stop
 * press in the background and pump the UI queue by hand.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "support/FakeScreenCapture.h"
#include "viewmodels/main/MainViewModelTestKit.h"
#include "viewmodels/screen/CapturePickerViewModel.h"

namespace pelmorant {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class ScreenRecordingBlockTest : public MainViewModelTest {
 protected:
  // The member initializers of recordings_ and service_ have run by now, so both can be used here.
  // The folder must be made first because the ofstream in Prepare creates a file but no missing
  // directory.
  ScreenRecordingBlockTest() {
    fs::create_directories(recordings_);
    vm_->SetScreenCapture(service_, nullptr);
  }

  void Initialize(const std::optional<ScreenRecordingSettings>& settings = std::nullopt) {
    if (settings) {
      AppPreferences preferences;
      preferences.ScreenRecording = settings;
      // ASSERT leaves only this helper when it fails: the view model is then not initialized, but
      // the calling test still goes on with its next line.
      ASSERT_TRUE(preferences.Save(folder_.Path()).Ok());
    }
    Run(vm_->InitializeAsync());
  }

  // A recording that writes `name` in the recordings folder.
  std::shared_ptr<FakeScreenRecording> Prepare(const std::string& name = "Pelmorant 1.mp4") {
    // The file exists from here on, so it already lies in the folder while the recording runs. A
    // second call with the same name truncates that file and replaces `next`.
    const fs::path path = recordings_ / name;
    std::ofstream(path) << "mp4";
    service_->next = std::make_shared<FakeScreenRecording>(path.string());
    return service_->next;
  }

  void Record() { Run(vm_->StartOrStopScreenRecordingAsync()); }
  // Presses Record (or Stop) without waiting; `done` is set when the press has been handled.
  void PressInBackground(bool& done) {
    // The view model and the flag are coroutine parameters, not captures, because the lambda
    // object is a temporary and its captures would be gone when the coroutine resumes. The flag is
    // held by reference, so the caller must keep it alive until the press ends.
    StartDetached(
        [](MainViewModel& vm, bool& finished) -> Task<> {
          Task<> press = vm.StartOrStopScreenRecordingAsync();
          co_await std::move(press);
          // Reached only when the press returns normally. An exception ends in the empty handler
          // below and leaves the flag false.
          finished = true;
        }(*vm_, done),
        [](std::exception_ptr) {});
  }

  // Order matters: recordings_ is built from the base fixture's folder_, and service_ from
  // recordings_.
  fs::path recordings_ = folder_ / "recordings";
  std::shared_ptr<FakeScreenCapture> service_ = std::make_shared<FakeScreenCapture>(*ui_, recordings_.string());
};

TEST_F(ScreenRecordingBlockTest, StartOutcomesWithoutARecording) {
  // startError goes into the fake and shownError is what the user should read. An ordinary error
  // gets a prefix, while the kMicrophoneDenied text sets the denied flag and shows no message.
  struct Case {
    const char* name;
    bool cancel;
    std::optional<std::string> startError;
    std::optional<std::string> shownError;
    bool denied;
  } cases[] = {
      {"cancelled pick", true, std::nullopt, std::nullopt, false},
      {"start error", false, "The display is gone.", "Could not start the screen recording: The display is gone.",
       false},
      {"microphone denied", false, std::string(IScreenCapture::kMicrophoneDenied), std::nullopt, true},
  };
  Initialize();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the message of the case before, which could otherwise pass for the result of this
    // one.
    vm_->SetErrorMessage(std::nullopt);
    // A cancelled pick adds no entry to choices and the other two cases add one each, which gives
    // the 2 checked after the loop.
    service_->cancelPick = c.cancel;
    service_->startError = c.startError;
    Record();
    EXPECT_EQ(vm_->ErrorMessage(), c.shownError);
    EXPECT_EQ(vm_->IsMicrophoneDenied(), c.denied);
    EXPECT_FALSE(vm_->IsScreenRecording());
    EXPECT_EQ(vm_->ScreenRecordingStatus(), std::nullopt);
  }
  // The cancelled pick remembered nothing and started nothing.
  EXPECT_EQ(service_->choices.size(), 2u);
}

TEST_F(ScreenRecordingBlockTest, StopShowsTheToastListsTheFileFirstAndRevealsIt) {
  Initialize();
  const auto recording = Prepare();
  Record();
  ASSERT_TRUE(vm_->IsScreenRecording());
  EXPECT_EQ(vm_->ScreenRecordingStatus(), "Recording 1:05");
  EXPECT_EQ(vm_->ScreenRecordingTargetName(), "Screen 1");
  Record();
  EXPECT_FALSE(vm_->IsScreenRecording());
  ASSERT_TRUE(vm_->Toast());
  EXPECT_EQ(vm_->Toast()->Text, "Saved Pelmorant 1.mp4");
  EXPECT_EQ(vm_->Toast()->Path, recording->Path());
  // The folder was empty before Prepare, so the finished file is the one row.
  ASSERT_EQ(vm_->RecentScreenRecordings()->Count(), 1u);
  EXPECT_EQ(vm_->RecentScreenRecordings()->Items()[0]->Path, recording->Path());
  EXPECT_EQ(service_->revealed, std::vector<std::string>{recording->Path()});
  EXPECT_TRUE(vm_->CanEditLastScreenRecording());
}

TEST_F(ScreenRecordingBlockTest, ABlockedStopLeavesTheWindowRunningAndIgnoresASecondStop) {
  Initialize();
  const auto recording = Prepare();
  Record();
  // Must come before the press: it keeps the stop from finishing until Release, so the state
  // halfway through can be checked.
  recording->Hold();
  bool stopped = false;
  PressInBackground(stopped);
  recording->WaitForStop();
  // The UI thread still runs posted work while the file is finished.
  bool ran = false;
  vm_->PostToUi([&](MainViewModel&) { ran = true; });
  ui_->RunPending();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(vm_->IsScreenRecording());
  // This press has to return without waiting for the stop under way. If it waited, the test would
  // hang here, since Release comes later.
  Record();
  EXPECT_EQ(recording->Stops(), 1);
  recording->Release();
  ui_->RunUntil([&] { return stopped; });
  EXPECT_FALSE(vm_->IsScreenRecording());
  EXPECT_EQ(service_->revealed.size(), 1u);
}

TEST_F(ScreenRecordingBlockTest, ARecordingThatStoppedAtOnceSaysSo) {
  Initialize();
  // The recording is over by the time the start returns, so a single press both starts and
  // finishes it, and the status still names the saved file.
  Prepare()->stoppedAlready = true;
  Record();
  EXPECT_FALSE(vm_->IsScreenRecording());
  EXPECT_EQ(vm_->ScreenRecordingStatus(),
            "The recording stopped as soon as it started (was the window closed?). Saved Pelmorant 1.mp4");
}

TEST_F(ScreenRecordingBlockTest, AQuitDuringTheStartStopsWithoutRevealing) {
  Initialize();
  const auto recording = Prepare();
  // Holds the start open until Complete is called, so that the quit falls in the middle of it.
  service_->startGate = std::make_shared<OneShotResult<bool>>();
  bool started = false;
  PressInBackground(started);
  // The choice is noted before the gate holds the start, so a filled list means the start is under
  // way.
  ui_->RunUntil([&] { return !service_->choices.empty(); });
  // Filled with a text so that an empty value afterwards must have come from the quit.
  std::optional<std::string> saved = "not yet";
  Run([](MainViewModel& vm, std::optional<std::string>& out) -> Task<> {
    Task<std::optional<std::string>> quit = vm.StopScreenRecordingForQuit();
    out = co_await std::move(quit);
  }(*vm_, saved));
  EXPECT_EQ(saved, std::nullopt);
  // The quit has already returned without a file. Once the start gets through, the pending press
  // stops the new recording itself, which gives one stop and no reveal.
  service_->startGate->Complete(true);
  ui_->RunUntil([&] { return started; });
  EXPECT_EQ(recording->Stops(), 1);
  EXPECT_FALSE(vm_->IsScreenRecording());
  EXPECT_TRUE(service_->revealed.empty());
  // After the quit began, Record starts nothing.
  Record();
  EXPECT_EQ(service_->choices.size(), 1u);
}

TEST_F(ScreenRecordingBlockTest, OptionsSnapBackWhileRecording) {
  Initialize();
  Prepare();
  Record();
  TakeRaised();
  vm_->SetScreenQualityIndex(2);
  vm_->SetScreenFrameRateIndex(1);
  vm_->SetRecordSystemSound(false);
  EXPECT_EQ(vm_->ScreenQualityIndex(), 1);
  EXPECT_EQ(vm_->ScreenFrameRateIndex(), 0);
  EXPECT_TRUE(vm_->RecordSystemSound());
  // The setters refuse without raising anything. The announcements wait in the UI queue until
  // RunPending, and then make a bound control read the old value again.
  EXPECT_TRUE(TakeRaised().empty());
  ui_->RunPending();
  EXPECT_TRUE(WasRaised("ScreenQualityIndex"));
  EXPECT_TRUE(WasRaised("ScreenFrameRateIndex"));
  EXPECT_TRUE(WasRaised("RecordSystemSound"));
  Record();
  vm_->SetScreenQualityIndex(2);
  EXPECT_EQ(vm_->ScreenQualityIndex(), 2);
  EXPECT_EQ(AppPreferences::TryLoad(folder_.Path()).Value().ScreenRecording->Quality, ScreenQuality::High);
}

TEST_F(ScreenRecordingBlockTest, FolderNoticesSendRecordingsToTheDefaultFolder) {
  const fs::path readOnly = folder_ / "read-only";
  fs::create_directories(readOnly);
  // Without write permission the folder can be listed, but no file can be made in it.
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
  struct Case {
    const char* name;
    std::string folder;
    const char* problem;
  } cases[] = {
      {"missing", (folder_ / "gone").string(), "is not there"},
      // The superuser writes anywhere on a disk, but not into /sys.
      {"not writable", geteuid() == 0 ? std::string("/sys") : readOnly.string(), "cannot be written to"},
  };
  Initialize();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vm_->ChooseScreenRecordingsFolder(c.folder);
    EXPECT_EQ(vm_->ScreenRecordingsFolder(), c.folder);
    EXPECT_EQ(vm_->UsableScreenRecordingsFolder(), recordings_.string());
    EXPECT_EQ(vm_->ScreenRecordingsFolderNotice(), c.folder + " " + c.problem + ", so new recordings go to " +
                                                       recordings_.string() + ". Choose another folder in Settings.");
    // Both passes write the same file name, so the folder holds one file at the end, however many
    // recordings ran.
    Prepare();
    Record();
    Record();
    // An empty Folder leaves the place to the service, which was built with recordings_.
    EXPECT_EQ(service_->choices.back().Folder, std::nullopt);
  }
  vm_->ChooseScreenRecordingsFolder(recordings_.string());
  EXPECT_EQ(vm_->UsableScreenRecordingsFolder(), recordings_.string());
  EXPECT_EQ(vm_->ScreenRecordingsFolderNotice(), std::nullopt);
  // The probe left nothing behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(recordings_), fs::directory_iterator()), 1);
  fs::permissions(readOnly, fs::perms::owner_all);
}

TEST_F(ScreenRecordingBlockTest, TheMicrophoneFallsBackToTheDefaultThenTheFirst) {
  service_->mics = {{"a", "Headset"}, {"b", "Built-in"}};
  ScreenRecordingSettings settings;
  // Matches no id in the list. With no default set either, the first microphone is taken, index 0.
  settings.MicrophoneId = "unplugged";
  Initialize(settings);
  vm_->SetRecordingPanelOpen(true);
  EXPECT_EQ(vm_->MicrophoneIndex(), 0);
  // The saved id still matches nothing, so the default decides: "b" is second in the list, index
  // 1.
  service_->defaultMic = "b";
  vm_->RefreshMicrophones();
  EXPECT_EQ(vm_->MicrophoneIndex(), 1);
  EXPECT_EQ(vm_->MicrophoneNames()->Items(), (std::vector<std::string>{"Headset", "Built-in"}));
  EXPECT_EQ(vm_->ScreenRecordingSizeEstimate(), "\u2248 450 MB per 10 minutes");
  service_->mics.clear();
  vm_->RefreshMicrophones();
  EXPECT_EQ(vm_->MicrophoneIndex(), -1);
  EXPECT_EQ(vm_->MicrophoneNote(), "No microphone found.");
  EXPECT_TRUE(vm_->NoMicrophoneFound());
}

TEST_F(ScreenRecordingBlockTest, SixFilesShowTheFiveNewestWithoutTheRunningOne) {
  Initialize();
  const auto now = fs::file_time_type::clock::now();
  // File i is i hours old and i million bytes long, so "Older 6" is the oldest and drops out of a
  // list of five.
  for (int i = 1; i <= 6; ++i) {
    const fs::path path = recordings_ / ("Older " + std::to_string(i) + ".mp4");
    std::ofstream(path) << std::string(static_cast<std::size_t>(i) * 1'000'000, 'x');
    // The ofstream above is a temporary and closes at the end of its statement, so no later write
    // can change the time set here.
    fs::last_write_time(path, now - std::chrono::hours(i));
  }
  // Newer than all six recordings, so it would lead the list if the file type were not checked.
  std::ofstream(recordings_ / "notes.txt") << "not a recording";
  vm_->SetRecordingPanelOpen(true);
  std::vector<std::string> names;
  for (const auto& row : vm_->RecentScreenRecordings()->Items()) names.push_back(row->Name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"Older 1.mp4", "Older 2.mp4", "Older 3.mp4", "Older 4.mp4", "Older 5.mp4"}));
  EXPECT_EQ(vm_->RecentScreenRecordings()->Items()[1]->SizeText, "2 MB");

  // Written just now, this file is the newest and would come first if the running recording were
  // not left out. After the stop it does come first.
  Prepare("Running.mp4");
  Record();
  vm_->RefreshRecentScreenRecordings();
  EXPECT_EQ(vm_->RecentScreenRecordings()->Items()[0]->Name, "Older 1.mp4");
  Record();
  EXPECT_EQ(vm_->RecentScreenRecordings()->Items()[0]->Name, "Running.mp4");
}

TEST_F(ScreenRecordingBlockTest, FormatElapsed) {
  // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Below an hour the hours are dropped, but the
  // minutes stay even at zero.
  EXPECT_EQ(MainViewModel::FormatElapsed(3725 * kTicksPerSecond), "1:02:05");
  EXPECT_EQ(MainViewModel::FormatElapsed(65 * kTicksPerSecond), "1:05");
  EXPECT_EQ(MainViewModel::FormatElapsed(7 * kTicksPerSecond), "0:07");
}

TEST_F(ScreenRecordingBlockTest, TheHotkeyWarningShowsOnce) {
  Initialize();
  vm_->SetScreenRecordingHotkey("Ctrl+Shift+R", "Another app holds it.");
  EXPECT_EQ(vm_->ScreenRecordingHotkeyText(), "Hotkey unavailable (taken by another app)");
  EXPECT_EQ(vm_->ErrorMessage(),
            "The screen recording hotkey is unavailable: Another app holds it. Use the Record button or the Bubble's "
            "menu.");
  // Emptied so that a second warning would be seen. The flag is also saved, so it outlasts this
  // view model.
  vm_->SetErrorMessage(std::nullopt);
  vm_->SetScreenRecordingHotkey("Ctrl+Shift+R", "Another app holds it.");
  EXPECT_EQ(vm_->ErrorMessage(), std::nullopt);
  EXPECT_TRUE(AppPreferences::TryLoad(folder_.Path()).Value().ScreenHotkeyWarned);
  vm_->SetScreenRecordingHotkey("Ctrl+Shift+R", std::nullopt);
  EXPECT_EQ(vm_->ScreenRecordingHotkeyText(), "Ctrl+Shift+R starts and stops a recording from any app");
}

TEST_F(ScreenRecordingBlockTest, EditInVideoWithoutAnEditingEngine) {
  Initialize();
  const fs::path path = recordings_ / "Clip.mp4";
  std::ofstream(path) << "mp4";
  // Starts as true, so the false below must come from the call.
  bool edited = true;
  Run([](MainViewModel& vm, std::string file, bool& out) -> Task<> {
    Task<bool> edit = vm.EditInVideoAsync(std::move(file));
    out = co_await std::move(edit);
  }(*vm_, path.string(), edited));
  EXPECT_FALSE(edited);
  EXPECT_EQ(vm_->ErrorMessage(), "Video editing is not available in this copy of Pelmorant.");
}

}  // namespace
}  // namespace pelmorant
