// The screen-recording block of the main view model: Record and Stop, the choice of what to
// record through the capture picker, the recording's events and the end of a recording.
#include <filesystem>

#include <fmt/format.h>

#include "model/core/ExceptionText.h"
#include "model/core/RunOffThread.h"
#include "model/screen/ScreenTargets.h"
#include "model/time/Ticks.h"
#include "viewmodels/main/MainViewModel.h"
#include "viewmodels/screen/CapturePickerViewModel.h"

namespace pelmorant {

namespace {

// Ends with a space because StopAndFinishAsync appends the outcome to it, either "Saved " with the
// file name or the error.
constexpr std::string_view kStoppedAtOnce = "The recording stopped as soon as it started (was the window closed?). ";

}  // namespace

void MainViewModel::SetScreenCapture(std::shared_ptr<IScreenCapture> service,
                                     ScreenTargetPictureFunction targetPicture) {
  CheckThread("SetScreenCapture");
  // The capture service also reveals files, so it replaces any earlier fileReveal_. This copy must
  // come before the move below, which empties the parameter.
  fileReveal_ = service;
  screen_.Service = std::move(service);
  screen_.TargetPicture = std::move(targetPicture);
}

bool MainViewModel::CanRecordScreen() const {
  CheckThread("CanRecordScreen");
  return screen_.Service != nullptr;
}

bool MainViewModel::IsScreenRecording() const {
  CheckThread("IsScreenRecording");
  return screen_.Recording != nullptr;
}

std::string MainViewModel::ScreenRecordButtonText() const {
  return IsScreenRecording() ? "Stop recording" : "Record screen\u2026";
}

bool MainViewModel::CanChangeScreenRecordingOptions() const { return !IsScreenRecording(); }

bool MainViewModel::CanChangeScreenRecordingTarget() const { return CanRecordScreen() && !IsScreenRecording(); }

// LastSaved is tested and not the path, because a failed recording leaves the path of the earlier
// one in LastRecording.
bool MainViewModel::CanEditLastScreenRecording() const { return !IsScreenRecording() && screen_.LastSaved; }

const std::optional<std::string>& MainViewModel::ScreenRecordingStatus() const {
  CheckThread("ScreenRecordingStatus");
  return screen_.Status;
}

const std::optional<std::string>& MainViewModel::ScreenRecordingNotice() const {
  CheckThread("ScreenRecordingNotice");
  return screen_.Notice;
}

const std::string& MainViewModel::ScreenRecordingHotkeyText() const {
  CheckThread("ScreenRecordingHotkeyText");
  return screen_.HotkeyText;
}

const std::optional<std::string>& MainViewModel::LastScreenRecording() const {
  CheckThread("LastScreenRecording");
  return screen_.LastRecording;
}

bool MainViewModel::IsMicrophoneDenied() const {
  CheckThread("IsMicrophoneDenied");
  return screen_.MicrophoneDenied;
}

void MainViewModel::SetMicrophoneDenied(bool denied) {
  CheckThread("IsMicrophoneDenied");
  Set(screen_.MicrophoneDenied, denied, "IsMicrophoneDenied");
}

bool MainViewModel::IsRecordingAudioLevelVisible() const {
  // MeterWhileRecording is set when a recording is adopted and keeps its value after the end, so
  // it counts only together with a current recording.
  return IsScreenRecording() && screen_.MeterWhileRecording && screen_.Settings.ShowAudioLevel;
}

void MainViewModel::SetScreenStatus(std::optional<std::string> status) {
  Set(screen_.Status, std::move(status), "ScreenRecordingStatus");
}

// One command both starts and stops; withoutMicrophone matters for a start alone. Exceptions from
// starting end here as a log entry and a message.
Task<> MainViewModel::StartOrStopScreenRecordingAsync(bool withoutMicrophone) {
  CheckThread("StartOrStopScreenRecordingAsync");
  // Keeps the view model alive while the coroutine is suspended.
  const auto self = shared_from_this();
  if (screen_.Recording) {
    // A second Stop while the first one finishes the file does nothing.
    if (screen_.Stopping) co_return;
    Task<Result<std::string>> stop = StopAndFinishAsync(screen_.Recording, std::nullopt, true);
    co_await std::move(stop);
    co_return;
  }
  // While the picker is open or the recorder is starting, Recording is still null. Starting and
  // Choosing cover that time, so a second press does not open a second picker.
  if (screen_.Starting || screen_.Choosing || screen_.Quitting) co_return;
  if (!screen_.Service) {
    SetErrorMessage("Screen recording is not available in this copy of Pelmorant.");
    co_return;
  }
  // Set before the first suspension. The catch below only stores the exception, so the flag is
  // cleared on success and failure alike.
  screen_.Starting = true;
  std::exception_ptr failure;
  try {
    Task<> begin = BeginScreenRecordingAsync(withoutMicrophone);
    co_await std::move(begin);
  } catch (...) {
    failure = std::current_exception();
  }
  screen_.Starting = false;
  if (failure) {
    Log("Starting a screen recording failed: " + DescribeException(failure));
    ShowError("Could not start the screen recording: " + ExceptionMessage(failure));
  }
}

Task<> MainViewModel::BeginScreenRecordingAsync(bool withoutMicrophone) {
  // The options are fixed before the picker opens, so changing a setting while it is open does not
  // affect this recording.
  const ScreenRecordingChoice choice = ScreenRecordingChoiceNow(withoutMicrophone);
  Task<std::optional<ScreenCaptureStart>> pick = PickAndStartAsync(screen_.Service, choice);
  const std::optional<ScreenCaptureStart> start = co_await std::move(pick);
  // Leaving the picker without a choice keeps the remembered target and the microphone notice as
  // they were.
  if (!start) co_return;
  // This comes before the error check, so the target is remembered even if the recorder failed to
  // start. A choice that could not be found again later arrives empty and clears the earlier
  // target.
  RememberScreenTarget(start->Target);

  const std::optional<std::string>& error = start->Started.Error();
  // A denial is recognised by its fixed error text. The flag is written on every attempt that gets
  // past the picker, so a later start that works removes the notice.
  const bool denied = error && *error == IScreenCapture::kMicrophoneDenied;
  Set(screen_.MicrophoneDenied, denied, "IsMicrophoneDenied");
  if (error) {
    // The window's microphone notice shows a denial, with the way to the settings.
    if (!denied) SetErrorMessage("Could not start the screen recording: " + *error);
    co_return;
  }

  const std::shared_ptr<IScreenRecording> recording = start->Started.Value();
  // Adopting comes before the HasStopped test. An end that happened before the subscription may
  // have raised no event for it, and the test catches that. If the event and the test both report
  // the end, Finish acts on the first alone.
  Adopt(recording, choice.Microphone);
  if (recording->HasStopped()) {
    Task<Result<std::string>> stop = StopAndFinishAsync(recording, std::string(kStoppedAtOnce), true);
    co_await std::move(stop);
  } else if (screen_.Quitting) {
    // Quitting began while the picker was open or the recorder was starting.
    // StopScreenRecordingForQuit found no recording then and returned, so the new one is stopped
    // here, without revealing its file.
    Task<Result<std::string>> stop = StopAndFinishAsync(recording, std::nullopt, false);
    co_await std::move(stop);
  } else {
    // The recording is current by now, so this stops the panel's own meter and switches the
    // buttons; the next call shows the first elapsed time.
    ScreenRecordingUpdated();
    RefreshScreenRecordingTime();
  }
}

// The list offered in the picker is handed back through candidates. It is a reference used inside
// a coroutine, so the caller must keep the vector alive until the task ends; both callers hold it
// in their own frame across the await.
Task<std::optional<CaptureCandidate>> MainViewModel::PickCandidateAsync(std::shared_ptr<IScreenCapture> service,
                                                                        std::string confirmText,
                                                                        std::vector<CaptureCandidate>& candidates) {
  candidates = service->ListTargets();
  const auto picker = std::make_shared<CapturePickerViewModel>(candidates, screen_.Settings.Target,
                                                               "Choose what to record", std::move(confirmText), true);
  service->ShowPicker(picker);
  Task<std::optional<CaptureCandidate>> wait = picker->Choice().WaitAsync(*ui_);
  std::optional<CaptureCandidate> chosen = co_await std::move(wait);
  // ChoosePart is an entry of the picker and not something to record. It leads to a second step
  // that supplies the real part, and an empty answer there cancels the whole choice.
  if (chosen && chosen->Target == ScreenTarget::ChoosePart()) {
    Task<std::optional<CaptureCandidate>> part = service->ChoosePartAsync();
    chosen = co_await std::move(part);
  }
  co_return chosen;
}

// An empty result means that nothing was chosen. A recorder that failed to start is a result too,
// with the error inside Started, so the caller can tell the two apart.
Task<std::optional<ScreenCaptureStart>> MainViewModel::PickAndStartAsync(std::shared_ptr<IScreenCapture> service,
                                                                         ScreenRecordingChoice choice) {
  const auto self = shared_from_this();
  std::vector<CaptureCandidate> candidates;
  Task<std::optional<CaptureCandidate>> pick = PickCandidateAsync(service, "Record", candidates);
  const std::optional<CaptureCandidate> candidate = co_await std::move(pick);
  if (!candidate) co_return std::nullopt;
  Task<Result<std::shared_ptr<IScreenRecording>>> start = service->StartAsync(std::move(choice), *candidate);
  Result<std::shared_ptr<IScreenRecording>> started = co_await std::move(start);
  co_return ScreenCaptureStart{std::move(started), Rememberable(*candidate, candidates)};
}

// Decides whether a choice can be found again later. A part is kept in its Valid() form. Anything
// else must be exactly what Find picks for its target from the same list. If Find settles on a
// different entry, for example another window that looks alike, nothing is returned, since a later
// lookup would lead to the wrong one.
std::optional<ScreenTarget> MainViewModel::Rememberable(const CaptureCandidate& candidate,
                                                        const std::vector<CaptureCandidate>& candidates) {
  if (candidate.Target.Part) return candidate.Target.Valid();
  const std::optional<CaptureCandidate> found = ScreenTargets::Find(candidate.Target, candidates);
  if (found && *found == candidate) return candidate.Target;
  return std::nullopt;
}

Task<> MainViewModel::ChangeScreenRecordingTargetAsync() {
  CheckThread("ChangeScreenRecordingTargetAsync");
  const auto self = shared_from_this();
  if (!screen_.Service || screen_.Recording || screen_.Starting || screen_.Choosing) co_return;
  // Blocks StartOrStopScreenRecordingAsync and a second call of this method while the picker is
  // open.
  screen_.Choosing = true;
  std::exception_ptr failure;
  try {
    std::vector<CaptureCandidate> candidates;
    Task<std::optional<CaptureCandidate>> pick = PickCandidateAsync(screen_.Service, "Choose", candidates);
    const std::optional<CaptureCandidate> candidate = co_await std::move(pick);
    if (candidate) {
      // Unlike a started recording, a choice that cannot be found again leaves the remembered
      // target in place here.
      if (const std::optional<ScreenTarget> target = Rememberable(*candidate, candidates)) RememberScreenTarget(target);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  screen_.Choosing = false;
  if (failure) {
    Log("Choosing what to record failed: " + DescribeException(failure));
    ShowError("Could not choose what to record: " + ExceptionMessage(failure));
  }
}

void MainViewModel::Adopt(std::shared_ptr<IScreenRecording> recording, bool withMicrophone) {
  // The events arrive on the recorder's threads: they post to the UI thread, where each acts
  // only while its recording is still the current one.
  const std::weak_ptr<MainViewModel> weakSelf = weak_from_this();
  // The handlers are stored in the recording's own events. A shared pointer in them would make the
  // recording keep itself alive.
  const std::weak_ptr<IScreenRecording> weak = recording;
  const std::shared_ptr<Dispatcher> ui = ui_;
  const auto post = [ui, weakSelf,
                     weak](std::function<void(MainViewModel&, const std::shared_ptr<IScreenRecording>&)> work) {
    ui->Post([weakSelf, weak, work = std::move(work)] {
      const auto self = weakSelf.lock();
      const auto current = weak.lock();
      if (self && current && self->screen_.Recording == current) work(*self, current);
    });
  };
  // The recording has already ended, so its result goes straight to Finish without a call of Stop,
  // and the reason becomes the message.
  recording->StoppedByItself().Subscribe([post](const Result<std::string>& stopped, const std::string& reason) {
    post([stopped, reason](MainViewModel& self, const std::shared_ptr<IScreenRecording>& current) {
      self.Finish(current, stopped, reason, true);
    });
  });
  recording->AudioLost().Subscribe([post](const std::string& message) {
    post([message](MainViewModel& self, const std::shared_ptr<IScreenRecording>&) {
      self.Set(self.screen_.Notice, std::optional<std::string>(message), "ScreenRecordingNotice");
    });
  });
  // This is the same level property that the panel's meter fills. UpdateMeter runs no watch during
  // a recording, so the two do not compete.
  recording->MicrophoneLevel().Subscribe([post](float level) {
    post([level](MainViewModel& self, const std::shared_ptr<IScreenRecording>&) {
      self.Set(self.screen_.MicrophoneLevel, static_cast<double>(level), "MicrophoneLevel");
    });
  });
  screen_.MeterWhileRecording = withMicrophone;
  // Setting this after subscribing loses no event: posted work waits for the UI thread, which is
  // still busy here, and finds the recording current when it runs.
  screen_.Recording = std::move(recording);
}

Task<Result<std::string>> MainViewModel::StopAndFinishAsync(std::shared_ptr<IScreenRecording> recording,
                                                            std::optional<std::string> prefix, bool reveal) {
  const auto self = shared_from_this();
  // The writer drains and finishes the file meanwhile; the window stays responsive.
  screen_.Stopping = true;
  // An exception from Stop becomes a failed result, so the code after the await still clears
  // Stopping and finishes the recording.
  Task<Result<std::string>> stop =
      RunOffThread<Result<std::string>>(*pool_, *ui_, [recording]() -> Result<std::string> {
        try {
          return recording->Stop();
        } catch (...) {
          return Result<std::string>::Fail(ExceptionMessage(std::current_exception()));
        }
      });
  Result<std::string> stopped = co_await std::move(stop);
  screen_.Stopping = false;
  std::optional<std::string> message;
  if (prefix) {
    message = *prefix +
              (stopped.Ok() ? "Saved " + std::filesystem::path(stopped.Value()).filename().string() : *stopped.Error());
  }
  // If the recording ended by itself meanwhile and was already finished, this does nothing; the
  // caller still gets the result of Stop.
  Finish(recording, stopped, message, reveal);
  co_return stopped;
}

// Both ways of ending, by Stop and by itself, meet here. The first call clears Recording, so a
// second one for the same recording fails the comparison and returns.
void MainViewModel::Finish(const std::shared_ptr<IScreenRecording>& recording, const Result<std::string>& stopped,
                           const std::optional<std::string>& message, bool reveal) {
  // The null test is needed because a null argument would equal an empty Recording.
  if (!recording || recording != screen_.Recording) return;
  // Must come before ScreenRecordingUpdated, which works out the meter, the notice and the buttons
  // from Recording.
  screen_.Recording.reset();
  ScreenRecordingUpdated();
  if (!stopped.Ok()) {
    SetScreenStatus("The last recording could not be saved.");
    screen_.LastSaved = false;
    Notify("CanEditLastScreenRecording");
    SetErrorMessage(message ? "The screen recording stopped: " + *message
                            : "The screen recording could not be saved: " + *stopped.Error());
    return;
  }
  const std::string& path = stopped.Value();
  screen_.LastRecording = path;
  // A message is used whole, so status and toast show the same text. Without one, only the file
  // name is shown, not its folder.
  const std::string status = message ? *message : "Saved " + std::filesystem::path(path).filename().string();
  SetScreenStatus(status);
  ShowToast(status, path);
  // ScreenRecordingUpdated announced the edit property before this was set, so it is announced
  // again.
  screen_.LastSaved = true;
  Notify("CanEditLastScreenRecording");
  RefreshRecentScreenRecordings();
  if (reveal && screen_.Service) screen_.Service->Reveal(path);
}

// Called after Recording was set or cleared. The notice is removed once there is no recording.
// UpdateMeter stops the panel's meter at a start and brings it back at the end if the panel is
// open and the microphone is wanted.
void MainViewModel::ScreenRecordingUpdated() {
  if (!screen_.Recording) Set(screen_.Notice, std::optional<std::string>(), "ScreenRecordingNotice");
  UpdateMeter();
  Notify({"IsScreenRecording", "ScreenRecordButtonText", "CanChangeScreenRecordingOptions",
          "IsRecordingAudioLevelVisible", "CanChangeScreenRecordingTarget", "CanEditLastScreenRecording"});
  StatusChipUpdated();
}

void MainViewModel::RefreshScreenRecordingTime() {
  CheckThread("RefreshScreenRecordingTime");
  // Without a recording the status stays as it is, so the "Saved" text of the last one is not
  // overwritten.
  if (screen_.Recording) SetScreenStatus("Recording " + FormatElapsed(screen_.Recording->Elapsed().count()));
  StatusChipUpdated();
}

std::string MainViewModel::FormatElapsed(std::int64_t ticks) {
  // Parts of a second are cut off. 75 seconds give "1:15". 3725 seconds give 1 hour, 62 % 60 = 2
  // minutes and 5 seconds, so "1:02:05"; the hours appear from 3600 seconds on.
  const std::int64_t seconds = ticks / kTicksPerSecond;
  if (seconds >= 3600) return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

// Returns the path of the file saved on quitting. An empty result means either that nothing was
// being recorded or that saving failed.
Task<std::optional<std::string>> MainViewModel::StopScreenRecordingForQuit() {
  CheckThread("StopScreenRecordingForQuit");
  const auto self = shared_from_this();
  // Set before the test for a recording, so that a start still under way sees it and stops its
  // recording by itself, and so that no new start is accepted.
  screen_.Quitting = true;
  if (!screen_.Recording) co_return std::nullopt;
  Task<Result<std::string>> stop = StopAndFinishAsync(screen_.Recording, std::nullopt, false);
  const Result<std::string> stopped = co_await std::move(stop);
  if (!stopped.Ok()) co_return std::nullopt;
  co_return stopped.Value();
}

}  // namespace pelmorant
