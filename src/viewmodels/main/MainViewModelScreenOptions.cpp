// The screen-recording options of the main view model: the saved settings, the microphones and
// their level meter, the size estimate and the remembered target with its picture.
#include <fmt/format.h>

#include "model/core/EnumMembers.h"
#include "model/core/ExceptionText.h"
#include "model/core/RunOffThread.h"
#include "model/screen/ScreenTargets.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

namespace {

// A copy of the settings with one member changed.
template <typename T>
ScreenRecordingSettings ScreenSettingsWith(const ScreenRecordingSettings& settings, T ScreenRecordingSettings::*member,
                                           T value) {
  // Working on a copy leaves the current settings untouched, so ChangeScreenSettings can compare
  // the two. Setting a member to the value it already has gives an equal copy, and nothing is
  // saved.
  ScreenRecordingSettings next = settings;
  next.*member = std::move(value);
  return next;
}

}  // namespace

// Without preferences, or without saved screen settings in them, default settings are used. Both
// sources pass through Valid(), and the result is not written back here.
void MainViewModel::InitializeScreenRecording() {
  screen_.Settings =
      (preferences_ && preferences_->ScreenRecording ? *preferences_->ScreenRecording : ScreenRecordingSettings{})
          .Valid();
  Notify({"RecordMicrophone", "RecordSystemSound", "ScreenQualityIndex", "ScreenFrameRateIndex",
          "ScreenRecordingSizeEstimate", "ShowAudioLevelWhileRecording", "ScreenRecordingTargetName",
          "ScreenRecordingTargetDetail"});
  NotifyScreenRecordingsFolder();
}

// Without preferences the change lives on in screen_.Settings alone. Otherwise the whole
// preferences are copied first, so that saving keeps their other members.
void MainViewModel::SaveScreenSettings() {
  if (!preferences_) return;
  AppPreferences next = *preferences_;
  next.ScreenRecording = screen_.Settings;
  SavePreferences(std::move(next));
}

// Tells the view to read a refused property again. The notification is posted so that it comes
// after the setter has returned, when a control is no longer in the middle of writing its own
// value. The name is copied because the view's text might be gone by the time the post runs.
void MainViewModel::SnapBack(std::string_view property) {
  PostToUi([name = std::string(property)](MainViewModel& self) { self.Notify(name); });
}

// The common path of the setters that are locked while recording. It returns true when the
// settings changed, which tells the caller to update whatever depends on them. Passing no property
// means that the caller does its own notifying and snapping back.
bool MainViewModel::ChangeScreenSettings(const ScreenRecordingSettings& next,
                                         std::optional<std::string_view> property) {
  if (screen_.Recording) {
    if (property) SnapBack(*property);
    return false;
  }
  // An equal value ends here, before the preferences are written and before a notification could
  // make a control write the value again.
  if (next == screen_.Settings) return false;
  screen_.Settings = next;
  SaveScreenSettings();
  if (property) Notify(*property);
  // The estimate is computed from quality, frame rate and sound, so it is announced whichever
  // member changed.
  Notify("ScreenRecordingSizeEstimate");
  return true;
}

bool MainViewModel::RecordMicrophone() const {
  CheckThread("RecordMicrophone");
  return screen_.Settings.Microphone;
}

void MainViewModel::SetRecordMicrophone(bool on) {
  CheckThread("RecordMicrophone");
  if (ChangeScreenSettings(ScreenSettingsWith(screen_.Settings, &ScreenRecordingSettings::Microphone, on),
                           "RecordMicrophone")) {
    // The meter restarts after an accepted change; a refused or equal one leaves the running meter
    // alone.
    UpdateMeter();
  }
}

bool MainViewModel::RecordSystemSound() const {
  CheckThread("RecordSystemSound");
  return screen_.Settings.SystemSound;
}

void MainViewModel::SetRecordSystemSound(bool on) {
  CheckThread("RecordSystemSound");
  ChangeScreenSettings(ScreenSettingsWith(screen_.Settings, &ScreenRecordingSettings::SystemSound, on),
                       "RecordSystemSound");
}

std::int32_t MainViewModel::ScreenQualityIndex() const {
  CheckThread("ScreenQualityIndex");
  return static_cast<std::int32_t>(screen_.Settings.Quality);
}

void MainViewModel::SetScreenQualityIndex(std::int32_t index) {
  CheckThread("ScreenQualityIndex");
  // The cast takes any number, so the name lookup decides whether the index is a real member. One
  // without a name snaps back and never reaches the settings.
  const auto quality = static_cast<ScreenQuality>(index);
  if (!EnumName(quality)) {
    SnapBack("ScreenQualityIndex");
    return;
  }
  ChangeScreenSettings(ScreenSettingsWith(screen_.Settings, &ScreenRecordingSettings::Quality, quality),
                       "ScreenQualityIndex");
}

std::int32_t MainViewModel::ScreenFrameRateIndex() const {
  CheckThread("ScreenFrameRateIndex");
  // Index 1 stands for 60 frames per second and index 0 for any other rate; the setter writes 60
  // for 1 and 30 for 0.
  return screen_.Settings.FramesPerSecond == 60 ? 1 : 0;
}

void MainViewModel::SetScreenFrameRateIndex(std::int32_t index) {
  CheckThread("ScreenFrameRateIndex");
  if (index != 0 && index != 1) {
    SnapBack("ScreenFrameRateIndex");
    return;
  }
  ChangeScreenSettings(
      ScreenSettingsWith(screen_.Settings, &ScreenRecordingSettings::FramesPerSecond, index == 1 ? 60 : 30),
      "ScreenFrameRateIndex");
}

bool MainViewModel::ShowAudioLevelWhileRecording() const {
  CheckThread("ShowAudioLevelWhileRecording");
  return screen_.Settings.ShowAudioLevel;
}

void MainViewModel::SetShowAudioLevelWhileRecording(bool on) {
  CheckThread("ShowAudioLevelWhileRecording");
  // This setter does not go through ChangeScreenSettings, which refuses changes while recording,
  // so it makes its own equality test and saves by itself. The size estimate does not depend on
  // this member and is not announced.
  if (screen_.Settings.ShowAudioLevel == on) return;
  // Allowed while recording: it only shows or hides the level.
  screen_.Settings.ShowAudioLevel = on;
  SaveScreenSettings();
  Notify({"ShowAudioLevelWhileRecording", "IsRecordingAudioLevelVisible"});
}

const std::shared_ptr<ScreenRecordingState::NameList>& MainViewModel::MicrophoneNames() const {
  CheckThread("MicrophoneNames");
  return screen_.MicrophoneNames;
}

std::int32_t MainViewModel::MicrophoneIndex() const {
  CheckThread("MicrophoneIndex");
  return screen_.MicrophoneIndex;
}

void MainViewModel::SetMicrophoneIndex(std::int32_t index) {
  CheckThread("MicrophoneIndex");
  // The negative test has to come before the cast, which would turn -1 into a huge number.
  // Choosing the current entry again also ends here, without restarting the meter.
  if (index < 0 || static_cast<std::size_t>(index) >= screen_.Microphones.size() || index == screen_.MicrophoneIndex ||
      screen_.Recording) {
    SnapBack("MicrophoneIndex");
    return;
  }
  // The index is stored before the meter restarts, because ChosenMicrophoneId looks at the index
  // first and at the saved id second.
  screen_.MicrophoneIndex = index;
  Notify("MicrophoneIndex");
  ChangeScreenSettings(ScreenSettingsWith(screen_.Settings, &ScreenRecordingSettings::MicrophoneId,
                                          std::optional(screen_.Microphones[static_cast<std::size_t>(index)].Id)),
                       std::nullopt);
  UpdateMeter();
}

const std::optional<std::string>& MainViewModel::MicrophoneNote() const {
  CheckThread("MicrophoneNote");
  return screen_.MicrophoneNote;
}

double MainViewModel::MicrophoneLevel() const {
  CheckThread("MicrophoneLevel");
  return screen_.MicrophoneLevel;
}

bool MainViewModel::NoMicrophoneFound() const {
  CheckThread("NoMicrophoneFound");
  // An empty list counts as "none found" only after a listing that worked. Before the first
  // listing, or after a failed one, this is false, so a wanted microphone is still asked for.
  return screen_.MicrophonesListed && screen_.Microphones.empty();
}

bool MainViewModel::WithSound() const {
  // A wanted microphone stops counting as sound once a listing has shown that there is none.
  return screen_.Settings.SystemSound || (screen_.Settings.Microphone && !NoMicrophoneFound());
}

std::optional<std::string> MainViewModel::ChosenMicrophoneId() const {
  CheckThread("ChosenMicrophoneId");
  // The entry shown in the list wins. With no valid index, as before the first listing, the saved
  // id is used, which may itself be empty.
  const std::int32_t index = screen_.MicrophoneIndex;
  if (index >= 0 && static_cast<std::size_t>(index) < screen_.Microphones.size()) {
    return screen_.Microphones[static_cast<std::size_t>(index)].Id;
  }
  return screen_.Settings.MicrophoneId;
}

std::optional<std::string> MainViewModel::ScreenRecordingSizeEstimate() const {
  CheckThread("ScreenRecordingSizeEstimate");
  if (!screen_.Service) return std::nullopt;
  const std::int64_t bytes = screen_.Service->EstimateBytesPer10Minutes(
      static_cast<std::int32_t>(screen_.Settings.Quality), screen_.Settings.FramesPerSecond, WithSound());
  // The units are decimal: 450,000,000 bytes give "450 MB" and 2,340,000,000 give "2.3 GB". The
  // limit is tested before rounding, so 999,600,000 bytes show as "1000 MB".
  if (bytes < 1'000'000'000) return fmt::format("\u2248 {:.0f} MB per 10 minutes", static_cast<double>(bytes) / 1e6);
  return fmt::format("\u2248 {:.1f} GB per 10 minutes", static_cast<double>(bytes) / 1e9);
}

// Freezes the settings into the request for one recording. withoutMicrophone switches the
// microphone off for this recording and leaves the saved setting as it is. Unlike
// ChosenMicrophoneId, a microphone that is not in the list gives no id here, even when one is
// saved.
ScreenRecordingChoice MainViewModel::ScreenRecordingChoiceNow(bool withoutMicrophone) {
  const ScreenRecordingSettings& settings = screen_.Settings;
  const std::int32_t index = screen_.MicrophoneIndex;
  const bool listed = index >= 0 && static_cast<std::size_t>(index) < screen_.Microphones.size();
  std::optional<std::string> folder;
  // The saved folder is passed on only if it is also the one found usable now; otherwise the
  // request names no folder.
  if (settings.Folder && settings.Folder == UsableScreenRecordingsFolder()) folder = settings.Folder;
  return ScreenRecordingChoice{
      .FramesPerSecond = settings.FramesPerSecond,
      .Quality = settings.Quality,
      .Microphone = settings.Microphone && !withoutMicrophone && !NoMicrophoneFound(),
      .SystemSound = settings.SystemSound,
      .MicrophoneId = listed ? std::optional(screen_.Microphones[static_cast<std::size_t>(index)].Id) : std::nullopt,
      .Folder = std::move(folder)};
}

void MainViewModel::RefreshMicrophones() {
  CheckThread("RefreshMicrophones");
  if (!screen_.Service) return;
  Result<std::vector<Microphone>> listing = screen_.Service->ListMicrophones();
  // The old list goes first, so a failed listing leaves it empty. MicrophonesListed then tells
  // that case apart from a computer without microphones.
  screen_.Microphones.clear();
  screen_.MicrophonesListed = listing.Ok();
  std::vector<std::string> names;
  if (!listing.Ok()) {
    Set(screen_.MicrophoneNote, std::optional("Could not list the microphones: " + *listing.Error()), "MicrophoneNote");
  } else {
    screen_.Microphones = std::move(listing).Value();
    for (const Microphone& microphone : screen_.Microphones) names.push_back(microphone.Name);
    Set(screen_.MicrophoneNote,
        screen_.Microphones.empty() ? std::optional<std::string>("No microphone found.") : std::nullopt,
        "MicrophoneNote");
  }
  // The names keep the order of Microphones, so one index fits both lists. The index is announced
  // further down, once the new names are in place.
  screen_.MicrophoneNames->Reset(std::move(names));

  const auto indexOf = [&](const std::optional<std::string>& id) -> std::int32_t {
    if (!id) return -1;
    for (std::size_t i = 0; i < screen_.Microphones.size(); ++i) {
      if (screen_.Microphones[i].Id == *id) return static_cast<std::int32_t>(i);
    }
    return -1;
  };
  // The saved microphone comes first, then the system's default, then the first entry. With b
  // saved, a and c listed and c the default, the index is 1. The saved id is not overwritten by
  // such a substitute, so b is selected again when a later refresh lists it.
  std::int32_t index = indexOf(screen_.Settings.MicrophoneId);
  if (index < 0) index = indexOf(screen_.Service->DefaultMicrophoneId());
  if (index < 0) index = screen_.Microphones.empty() ? -1 : 0;
  screen_.MicrophoneIndex = index;
  Notify({"MicrophoneIndex", "NoMicrophoneFound", "ScreenRecordingSizeEstimate"});
}

// Stops the meter and starts it again if it is wanted now. Callers change the state it depends on
// first (recording, panel, settings, chosen microphone) and then call this.
void MainViewModel::UpdateMeter() {
  screen_.Meter.reset();
  Set(screen_.MicrophoneLevel, 0.0, "MicrophoneLevel");
  if (screen_.Recording || !screen_.PanelOpen || !screen_.Settings.Microphone || !screen_.Service ||
      NoMicrophoneFound()) {
    return;
  }
  // Levels of an earlier watch may still be queued when a new one starts. They carry the old
  // number, say 4 while MeterNumber is 5, and are dropped. The early return above does not raise
  // the number, so the callback also tests that a meter exists.
  const std::int64_t number = ++screen_.MeterNumber;
  const std::weak_ptr<MainViewModel> weakSelf = weak_from_this();
  const std::shared_ptr<Dispatcher> ui = ui_;
  // The callback holds the view model weakly, so a running watch does not keep it alive.
  screen_.Meter = screen_.Service->WatchMicrophoneLevel(ChosenMicrophoneId(), [ui, weakSelf, number](float level) {
    ui->Post([weakSelf, number, level] {
      const auto self = weakSelf.lock();
      if (self && self->screen_.Meter && self->screen_.MeterNumber == number) {
        self->Set(self->screen_.MicrophoneLevel, static_cast<double>(level), "MicrophoneLevel");
      }
    });
  });
}

// An open call lists the microphones again even if the panel is already open; the recent
// recordings and the target picture are refreshed only when it goes from closed to open.
// UpdateMeter comes last because it reads PanelOpen.
void MainViewModel::SetRecordingPanelOpen(bool open) {
  CheckThread("SetRecordingPanelOpen");
  if (open) {
    RefreshMicrophones();
    if (!screen_.PanelOpen) {
      RefreshRecentScreenRecordings();
      RefreshScreenTargetPicture();
    }
  }
  screen_.PanelOpen = open;
  UpdateMeter();
}

std::string MainViewModel::ScreenRecordingTargetName() const {
  CheckThread("ScreenRecordingTargetName");
  const std::optional<ScreenTarget>& target = screen_.Settings.Target;
  if (!target || !target->Name || target->Name->empty()) return "Nothing chosen yet";
  return *target->Name;
}

std::string MainViewModel::ScreenRecordingTargetDetail() const {
  CheckThread("ScreenRecordingTargetDetail");
  const std::optional<ScreenTarget>& target = screen_.Settings.Target;
  if (!target) return "Record asks what to record";
  // The part is tested first and shows its own size, for example "Part of the screen, 640 × 360".
  // Of the rest, a target without a monitor is a window.
  if (target->Part) return fmt::format("Part of the screen, {} \u00D7 {}", target->Part->Width, target->Part->Height);
  if (!target->Monitor || target->Monitor->empty()) return "Window";
  return fmt::format("Screen, {} \u00D7 {}", target->Width, target->Height);
}

const std::shared_ptr<ScreenPicture>& MainViewModel::ScreenRecordingTargetPicture() const {
  CheckThread("ScreenRecordingTargetPicture");
  return screen_.TargetPictureShown;
}

// An empty target clears the remembered one. The settings are written directly, since the target
// has no influence on the size estimate.
void MainViewModel::RememberScreenTarget(const std::optional<ScreenTarget>& target) {
  if (target == screen_.Settings.Target) return;
  screen_.Settings.Target = target;
  SaveScreenSettings();
  ScreenTargetChanged();
}

void MainViewModel::ScreenTargetChanged() {
  Notify({"ScreenRecordingTargetName", "ScreenRecordingTargetDetail"});
  RefreshScreenTargetPicture();
}

void MainViewModel::RefreshScreenTargetPicture() {
  // The number goes up even when there is no target, so a picture still being taken for the
  // previous target is dropped when it arrives.
  const std::int64_t request = ++screen_.PictureRequest;
  const std::optional<ScreenTarget> target = screen_.Settings.Target;
  if (!screen_.TargetPicture || !screen_.Service || !target) {
    Set(screen_.TargetPictureShown, std::shared_ptr<ScreenPicture>(), "ScreenRecordingTargetPicture");
    return;
  }
  // The lambda captures nothing: a coroutine keeps its parameters in its own frame, while captures
  // would vanish with the temporary lambda at the first suspension. The shared pointer keeps the
  // view model alive until the work ends.
  Track([](std::shared_ptr<MainViewModel> self, std::int64_t request, ScreenTarget target) -> Task<> {
    const std::shared_ptr<IScreenCapture> service = self->screen_.Service;
    const ScreenTargetPictureFunction take = self->screen_.TargetPicture;
    std::optional<ScreenPicture> picture;
    std::exception_ptr failure;
    try {
      // Listing the targets and taking the picture run on the pool. A target that is no longer
      // found gives an empty picture and no error.
      Task<std::optional<ScreenPicture>> work = RunOffThread<std::optional<ScreenPicture>>(
          *self->pool_, *self->ui_, [service, take, target]() -> std::optional<ScreenPicture> {
            const std::vector<CaptureCandidate> candidates = service->ListTargets();
            const std::optional<CaptureCandidate> candidate = ScreenTargets::Find(target, candidates);
            return candidate ? take(*candidate) : std::nullopt;
          });
      picture = co_await std::move(work);
    } catch (...) {
      failure = std::current_exception();
    }
    // A failure is logged even for an outdated request. For the current one it goes on with an
    // empty picture, which removes the old picture from view.
    if (failure) self->Log("Could not take a picture of what will be recorded: " + ExceptionMessage(failure));
    // A newer request's picture wins.
    if (request != self->screen_.PictureRequest) co_return;
    self->Set(self->screen_.TargetPictureShown,
              picture ? std::make_shared<ScreenPicture>(*picture) : std::shared_ptr<ScreenPicture>(),
              "ScreenRecordingTargetPicture");
  }(shared_from_this(), request, *target));
}

}  // namespace pelmorant
