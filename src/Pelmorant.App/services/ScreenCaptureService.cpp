/*
 * Lists what can be recorded, lets the user pick from it, and starts recordings of the pick. A
 * candidate from ListTargets or ChoosePartAsync goes to StartAsync, which opens its capture item
 * again, checks it and hands it to StartItemAsync; that one builds the options, starts the
 * recorder off the calling thread and returns a Recording. A target with a Monitor is a display
 * and one without is a window, a rule the listing, the description and the start all depend on. In
 * test mode no picker, settings or file manager window is opened.
 */
#include "Pelmorant.App/services/ScreenCaptureService.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include "engine/audio/AudioCapture.h"
#include "engine/audio/AudioDevices.h"
#include "engine/screen/ScreenCapture.h"
#include "engine/screen/ScreenRecorder.h"
#include "model/core/RunOffThread.h"
#include "model/screen/ScreenQualities.h"
#include "model/screen/ScreenRecordingFile.h"
#include "model/screen/ScreenRecordingQuality.h"
#include "model/screen/ScreenRecordingSize.h"
#include "model/screen/ScreenTargets.h"
#include "model/time/TimeProvider.h"
#include "platform/desktop/DesktopShell.h"
#include "platform/screen/CaptureCandidates.h"
#include "viewmodels/screen/CapturePickerViewModel.h"

namespace pelmorant {

namespace {

using StartResult = Result<std::shared_ptr<IScreenRecording>>;

// Must match the start of the device list's error text exactly, as ListMicrophones cuts it off by
// comparison.
constexpr std::string_view kListingPrefix = "Could not list the microphones: ";

// Falls back to 1920x1080 when the size cannot be fitted, so the bit rate and the size estimate
// always have a size to work from.
PixelSize FittedOrFullHd(std::int32_t width, std::int32_t height) {
  const Result<PixelSize> fitted = ScreenRecordingSize::Fit(width, height);
  return fitted.Ok() ? fitted.Value() : PixelSize{1920, 1080};
}

// Keeps the path of a finished recording's summary, or passes the recorder's error on unchanged.
Result<std::string> SavedPath(const Result<ScreenRecordingSummary>& stopped) {
  if (!stopped.Ok()) return Result<std::string>::Fail(*stopped.Error());
  return Result<std::string>::Success(stopped.Value().Path);
}

}  // namespace

// Holds the events and what the recorder's handlers need, apart from the Recording, so a handler
// that runs while the Recording is being destroyed still finds them alive. The recorder is held
// weakly: its handlers own the relay, and a strong pointer back would be a cycle that keeps both
// alive for ever.
struct ScreenCaptureService::Recording::Relay {
  Log WriteLog;
  std::weak_ptr<ScreenRecorder> Recorder;
  std::atomic<bool> Reported{false};
  Event<Result<std::string>, std::string> StoppedByItself;
  Event<std::string> AudioLost;
  Event<float> MicrophoneLevel;

  // Finishes the file by stopping the recorder, then raises the event with the saved path or the
  // error, together with the reason. When the recorder is already gone nothing is raised.
  void Report(const std::string& reason) {
    // The recorder may report more than one reason; the first one counts.
    if (Reported.exchange(true)) return;
    if (const std::shared_ptr<ScreenRecorder> recorder = Recorder.lock())
      StoppedByItself.Raise(SavedPath(recorder->Stop()), reason);
  }
};

// The handlers capture the relay and never `this`, so they do not depend on the Recording's
// lifetime. Nothing here moves the events to another thread: a subscriber has to expect the thread
// the recorder reports on.
ScreenCaptureService::Recording::Recording(std::shared_ptr<ScreenRecorder> recorder, std::string path, Log log)
    : recorder_(std::move(recorder)), path_(std::move(path)), relay_(std::make_shared<Relay>()) {
  relay_->WriteLog = std::move(log);
  relay_->Recorder = recorder_;
  recorder_->Stopped().Subscribe([relay = relay_](const std::string& reason) {
    relay->WriteLog("Screen recording stopped by itself: " + reason);
    relay->Report(reason);
  });
  recorder_->AudioSourceLost().Subscribe([relay = relay_](const std::string& message) {
    relay->WriteLog("Screen recording: " + message);
    relay->AudioLost.Raise(message);
  });
  recorder_->MicrophoneLevel().Subscribe([relay = relay_](float level) { relay->MicrophoneLevel.Raise(level); });
}

// Dropping the last reference ends the recording. Stop may have run before, through Stop() or the
// relay's Report, so the recorder gets the call more than once.
ScreenCaptureService::Recording::~Recording() { recorder_->Stop(); }

Event<Result<std::string>, std::string>& ScreenCaptureService::Recording::StoppedByItself() {
  return relay_->StoppedByItself;
}

Event<std::string>& ScreenCaptureService::Recording::AudioLost() { return relay_->AudioLost; }

Event<float>& ScreenCaptureService::Recording::MicrophoneLevel() { return relay_->MicrophoneLevel; }

bool ScreenCaptureService::Recording::HasStopped() const { return recorder_->HasStopped(); }

TimeSpan ScreenCaptureService::Recording::Elapsed() const { return recorder_->Elapsed(); }

Result<std::string> ScreenCaptureService::Recording::Stop() { return SavedPath(recorder_->Stop()); }

// Members are initialised in the order they are declared, so setup_ has to be declared before
// shell_, which takes its log from it.
ScreenCaptureService::ScreenCaptureService(Setup setup)
    : setup_(std::move(setup)), shell_(std::make_unique<DesktopShell>(setup_.WriteLog)) {}

ScreenCaptureService::~ScreenCaptureService() = default;

// Displays come before windows, and the test mode's fallback in ShowPicker, the first item,
// follows the order of the picker's list.
std::vector<CaptureCandidate> ScreenCaptureService::ListTargets() {
  std::vector<CaptureCandidate> targets = DisplayCandidates();
  for (CaptureCandidate& window : WindowCandidates()) targets.push_back(std::move(window));
  return targets;
}

std::vector<CaptureCandidate> ScreenCaptureService::DisplayCandidates() {
  std::vector<CaptureCandidate> candidates;
  for (const CaptureCandidates::Display& display : CaptureCandidates::Displays()) {
    // Opening an item here is a trial only: a display that refuses is logged and left out, so it
    // is neither offered nor found for a chosen part. The item is dropped again, and StartAsync
    // opens a new one.
    const Result<std::shared_ptr<CaptureItem>> item = ScreenCapture::Create(display.Handle, true);
    if (!item.Ok()) {
      setup_.WriteLog("Screen recording: " + display.Device + " cannot be captured: " + *item.Error());
      continue;
    }
    ScreenTarget target;
    target.Name = display.Device;
    target.Monitor = display.Device;
    target.X = display.X;
    target.Y = display.Y;
    target.Width = display.Width;
    target.Height = display.Height;
    candidates.push_back(CaptureCandidate{display.Handle, std::move(target)});
  }
  return candidates;
}

// Monitor, X and Y are left unset on purpose: an unset Monitor is what marks the target as a
// window later on. Unlike displays, windows are not tried for capture here, so a refusal shows up
// only in StartAsync.
std::vector<CaptureCandidate> ScreenCaptureService::WindowCandidates() {
  std::vector<CaptureCandidate> candidates;
  for (const CaptureCandidates::Window& window : CaptureCandidates::Windows()) {
    ScreenTarget target;
    target.Name = window.Title;
    target.Program = window.Program;
    target.Width = window.Width;
    target.Height = window.Height;
    candidates.push_back(CaptureCandidate{window.Handle, std::move(target)});
  }
  return candidates;
}

void ScreenCaptureService::ShowPicker(std::shared_ptr<CapturePickerViewModel> picker) {
  if (!TestMode() && setup_.ShowPickerWindow) {
    setup_.ShowPickerWindow(std::move(picker));
    return;
  }
  // Test mode answers the picker by itself: it selects the first display whose corner is at (0,
  // 0), or else the first item, and confirms. With displays at (1920, 0) and (0, 0) the second one
  // is taken. An empty list leaves the selection empty.
  if (TestMode()) {
    std::optional<CapturePickerItem> chosen;
    for (const CapturePickerItem& item : picker->Items()) {
      const ScreenTarget& target = item.Candidate.Target;
      // The Monitor check keeps windows from matching, as their X and Y say nothing about where
      // they are.
      if (target.Monitor && !target.Monitor->empty() && target.X == 0 && target.Y == 0) {
        chosen = item;
        break;
      }
    }
    if (!chosen && !picker->Items().empty()) chosen = picker->Items().front();
    picker->SetSelected(chosen);
    picker->Confirm();
  }
  // Outside test mode this is reached only when no picker window was set up; the choice then ends
  // with nothing, so whoever waits for it can go on.
  picker->Choice().Complete(std::nullopt);
}

// Gives none when no chooser was set up, when the choosing was cancelled, or when the rectangle
// does not fit one recordable display; only the last is logged.
Task<std::optional<CaptureCandidate>> ScreenCaptureService::ChoosePartAsync() {
  if (!setup_.ChoosePart) co_return std::nullopt;
  Task<std::optional<PixelRect>> choose = setup_.ChoosePart();
  const std::optional<PixelRect> rect = co_await std::move(choose);
  if (!rect) co_return std::nullopt;
  // The displays are listed after the choice, so the rectangle is matched against the layout as it
  // is now, not as it was when choosing began.
  const std::vector<CaptureCandidate> displays = DisplayCandidates();
  std::optional<CaptureCandidate> part = ScreenTargets::PartOn(displays, *rect);
  if (!part) {
    setup_.WriteLog("Screen recording: the part at (" + std::to_string(rect->X) + ", " + std::to_string(rect->Y) +
                    ") " + std::to_string(rect->Width) + "x" + std::to_string(rect->Height) +
                    " is not on one display that can be recorded.");
  }
  co_return part;
}

// For the log and error messages. A part of 800x600 at 100,50 on HDMI-1 reads "a 800x600 part at
// 100,50 of HDMI-1 (HDMI-1 at 1920,0, 1920x1080)", since DisplayCandidates uses the device for
// both the name and the monitor.
std::string ScreenCaptureService::Describe(const ScreenTarget& target) {
  const std::string name = target.Name.value_or("");
  if (!target.Monitor || target.Monitor->empty()) {
    return "the window '" + name + "' of " + target.Program.value_or("an unknown program");
  }
  std::string text;
  if (target.Part) {
    text = "a " + std::to_string(target.Part->Width) + "x" + std::to_string(target.Part->Height) + " part at " +
           std::to_string(target.Part->X) + "," + std::to_string(target.Part->Y) + " of ";
  }
  return text + name + " (" + *target.Monitor + " at " + std::to_string(target.X) + "," + std::to_string(target.Y) +
         ", " + std::to_string(target.Width) + "x" + std::to_string(target.Height) + ")";
}

// Both parameters are taken by value so that they live in the coroutine; `target` refers into
// `candidate` and would dangle if that were a reference to a caller's temporary.
Task<StartResult> ScreenCaptureService::StartAsync(ScreenRecordingChoice choice, CaptureCandidate candidate) {
  const ScreenTarget& target = candidate.Target;
  const bool isDisplay = target.Monitor && !target.Monitor->empty();
  const Result<std::shared_ptr<CaptureItem>> item =
      isDisplay ? ScreenCapture::Create(candidate.Handle, true) : ScreenCapture::ForWindow(candidate.Handle);
  if (!item.Ok()) co_return StartResult::Fail(Describe(target) + " cannot be recorded now: " + *item.Error());
  // A part is measured on the display's size at the time of choosing. If that was 2560x1440 and is
  // now 1920x1080, the rectangle would cover something else or lie outside, so the start is
  // refused.
  if (target.Part) {
    const CaptureSize size = item.Value()->Size();
    if (size.Width != target.Width || size.Height != target.Height) {
      co_return StartResult::Fail(target.Name.value_or("The display") +
                                  " changed size since the part was chosen. Choose the part again.");
    }
  }
  setup_.WriteLog("Screen recording " + Describe(target) + ", picked in Pelmorant's picker.");
  Task<StartResult> start = StartItemAsync(item.Value(), std::move(choice), target.Part);
  StartResult started = co_await std::move(start);
  co_return started;
}

Task<StartResult> ScreenCaptureService::StartItemAsync(std::shared_ptr<CaptureItem> item, ScreenRecordingChoice choice,
                                                       std::optional<PixelRect> part) {
  const std::string folder = choice.Folder.value_or(setup_.DefaultFolder);
  std::error_code error;
  // An existing folder is no error. The error_code form reports a failure as a result instead of
  // throwing out of the coroutine.
  std::filesystem::create_directories(folder, error);
  if (error) co_return StartResult::Fail("Could not create " + folder + ": " + error.message());
  const std::string path = ScreenRecordingFile::PathFor(folder, SystemTimeProvider().LocalNow().Ticks).string();

  // The bit rate follows the size that is recorded: a part's own size when there is one, not the
  // whole display's.
  const CaptureSize itemSize = item->Size();
  const PixelSize size =
      part ? FittedOrFullHd(part->Width, part->Height) : FittedOrFullHd(itemSize.Width, itemSize.Height);
  ScreenRecordingOptions options;
  options.Path = path;
  options.FramesPerSecond = choice.FramesPerSecond;
  options.BitsPerSecond = ScreenRecordingQuality::Bitrate(ScreenQualities::ToRecordingQuality(choice.Quality),
                                                          size.Width, size.Height, choice.FramesPerSecond);
  // Without either sound source, Audio stays unset rather than holding options with both switched
  // off.
  if (choice.Microphone || choice.SystemSound) {
    options.Audio = AudioCaptureOptions{.Microphone = choice.Microphone,
                                        .SystemSound = choice.SystemSound,
                                        .MicrophoneId = choice.MicrophoneId,
                                        .MicrophoneOffset = {},
                                        .SystemSoundOffset = {}};
  }
  options.Part = part;

  const Log log = setup_.WriteLog;
  // The work captures copies and not `this`, as it runs on another thread. The code after the
  // await uses setup_ again, so the service must outlive the task.
  Task<ScreenRecordingStartResult> run = RunOffThread<ScreenRecordingStartResult>(
      *setup_.Pool, *setup_.Ui, [item, options, log] { return ScreenRecorder::Start(item, options, log); });
  const ScreenRecordingStartResult started = co_await std::move(run);
  if (!started.Ok()) {
    // A denied microphone gets a fixed text of its own; other failures carry the recorder's words.
    if (started.Failure == ScreenRecordingStartFailure::MicrophoneAccessDenied) {
      co_return StartResult::Fail(std::string(kMicrophoneDenied));
    }
    co_return StartResult::Fail(*started.Error);
  }
  setup_.WriteLog("Screen recording started: " + item->ToString() + " to " + path + ", encoder " +
                  started.Value->Encoder() + ", " + choice.ToString() + ".");
  co_return StartResult::Success(std::make_shared<Recording>(started.Value, path, setup_.WriteLog));
}

Result<std::vector<Microphone>> ScreenCaptureService::ListMicrophones() {
  const Result<std::vector<AudioDevice>> devices = AudioDevices::Microphones();
  if (!devices.Ok()) {
    // The view model says what failed; the device list's own words follow.
    std::string error = *devices.Error();
    // With the prefix cut, "Could not list the microphones: no server" becomes "no server"; a text
    // that starts otherwise is kept whole.
    if (error.rfind(kListingPrefix, 0) == 0) error.erase(0, kListingPrefix.size());
    return Result<std::vector<Microphone>>::Fail(std::move(error));
  }
  std::vector<Microphone> microphones;
  for (const AudioDevice& device : devices.Value()) microphones.push_back(Microphone{device.Id, device.Name});
  return Result<std::vector<Microphone>>::Success(std::move(microphones));
}

// None when there is no default microphone.
std::optional<std::string> ScreenCaptureService::DefaultMicrophoneId() {
  const std::optional<AudioDevice> device = AudioDevices::DefaultMicrophone();
  if (!device) return std::nullopt;
  return device->Id;
}

// The returned handle is the capture itself, so the caller has to keep it for as long as levels
// are wanted. `onLevel` is subscribed after the capture has started, so levels raised before that
// do not reach it.
std::shared_ptr<void> ScreenCaptureService::WatchMicrophoneLevel(std::optional<std::string> microphoneId,
                                                                 std::function<void(float)> onLevel) {
  const AudioStartResult started = AudioCapture::Start(AudioCaptureOptions{.Microphone = true,
                                                                           .SystemSound = false,
                                                                           .MicrophoneId = std::move(microphoneId),
                                                                           .MicrophoneOffset = {},
                                                                           .SystemSoundOffset = {}},
                                                       nullptr, setup_.WriteLog);
  if (!started.Capture) {
    setup_.WriteLog("The microphone level meter could not start: " + started.Error.value_or("unknown error"));
    // A failed start still gives a handle that is not null, holding nothing of use, so the caller
    // treats both cases alike and the failure is seen only in the log.
    return std::make_shared<int>(0);
  }
  started.Capture->MicrophoneLevel.Subscribe(std::move(onLevel));
  return started.Capture;
}

// Estimates for the primary display. 1920x1080 stands in when no display is marked primary or the
// list cannot be read, so a failure there is logged and still gives a figure. `qualityIndex` must
// be the number of a ScreenQuality value.
std::int64_t ScreenCaptureService::EstimateBytesPer10Minutes(std::int32_t qualityIndex, std::int32_t framesPerSecond,
                                                             bool withSound) {
  std::int32_t width = 1920, height = 1080;
  try {
    for (const CaptureCandidates::Display& display : CaptureCandidates::Displays()) {
      if (display.Primary) {
        width = display.Width;
        height = display.Height;
        break;
      }
    }
  } catch (const std::exception& error) {
    setup_.WriteLog(std::string("Screen recording: the primary display cannot be read: ") + error.what());
  }
  const PixelSize size = FittedOrFullHd(width, height);
  return ScreenRecordingQuality::EstimateBytesPer10Minutes(
      ScreenQualities::ToRecordingQuality(static_cast<ScreenQuality>(qualityIndex)), size.Width, size.Height,
      framesPerSecond, withSound);
}

void ScreenCaptureService::OpenMicrophonePrivacySettings() {
  if (TestMode()) {
    setup_.WriteLog("Test mode: would open the microphone privacy settings");
    return;
  }
  shell_->OpenSoundSettings();
}

void ScreenCaptureService::Reveal(const std::string& path) {
  if (TestMode()) {
    setup_.WriteLog("Test mode: would open the file manager with " + path + " selected");
    return;
  }
  shell_->Reveal(path);
}

// The shell returns an error text on failure and none on success, which is turned round into a
// Result here.
Result<> ScreenCaptureService::Open(const std::string& path) {
  if (TestMode()) {
    setup_.WriteLog("Test mode: would open " + path);
    return Result<>::Success();
  }
  if (const std::optional<std::string> error = shell_->Open(path)) return Result<>::Fail(*error);
  return Result<>::Success();
}

// The folder is created first, in test mode too, because it may not exist before the first
// recording. A failure is logged and the opening is still tried.
void ScreenCaptureService::OpenFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) setup_.WriteLog("Could not create " + folder + ": " + error.message());
  if (TestMode()) {
    setup_.WriteLog("Test mode: would open the file manager with " + folder);
    return;
  }
  shell_->OpenFolder(folder);
}

}  // namespace pelmorant
