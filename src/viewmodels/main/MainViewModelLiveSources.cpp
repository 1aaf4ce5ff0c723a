// The Live Source block of the main view model: the camera picker's list, its selection kept in
// step with the camera the engine uses, and camera changes made one at a time.
#include <algorithm>

#include "engine/camera/PelmorantEngine.h"
#include "engine/live/CameraLiveSource.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

// Gives an empty string when the engine has no source, so callers can compare and store the result
// without a null test.
std::string CurrentLiveSourceName(PelmorantEngine& engine) {
  const std::shared_ptr<ILiveSource> source = engine.LiveSource();
  return source ? source->Name() : std::string();
}

}  // namespace

const std::shared_ptr<MainViewModel::NameList>& MainViewModel::LiveSources() const {
  CheckThread("LiveSources");
  return liveSources_;
}

const std::string& MainViewModel::SelectedLiveSource() const {
  CheckThread("SelectedLiveSource");
  return selectedLiveSource_;
}

// The camera is fixed while a recording runs. SetSelectedLiveSource enforces this itself, so a
// picker left enabled by mistake still can't change it.
bool MainViewModel::CanChangeLiveSource() const { return !IsRecording(); }

std::optional<std::string> MainViewModel::LiveSourceCaption() const {
  if (!IsRecording()) return std::nullopt;
  return "Stop recording to change the camera.";
}

std::optional<std::string> MainViewModel::LiveSourceSharingCaption() const {
  const std::shared_ptr<ILiveSource> source = Engine().LiveSource();
  // The caption needs a source, sharing with another app and a status of Ok. A shared camera that
  // is not delivering properly shows no sharing caption.
  if (!source || !source->SharedWithAnotherApp() || LiveStatus() != LiveSourceStatus::Ok) return std::nullopt;
  return "Sharing the camera with another app; picture format is set by that app";
}

Task<> MainViewModel::RefreshLiveSourcesAsync() {
  CheckThread("RefreshLiveSourcesAsync");
  const auto self = shared_from_this();
  Task<std::vector<std::string>> listing = engine_->ListLiveSourcesAsync();
  std::vector<std::string> names = co_await std::move(listing);
  // The listing may complete on another thread, and everything below touches state that belongs to
  // the UI thread. The current name is read after this hop, so it is the camera in use when the
  // list is applied, not when it was asked for.
  co_await ResumeOn(*ui_);
  const std::string current = CurrentLiveSourceName(Engine());
  // The selection must have a row in the list, so a camera in use that the listing left out goes
  // in at the front. With names A and B and current C, the picker gets C, A, B.
  if (std::find(names.begin(), names.end(), current) == names.end()) names.insert(names.begin(), current);
  liveSources_->Reset(std::move(names));
  // Set after the list is replaced and announced even if the name is the same, so the picker looks
  // its selection up again among the new rows.
  selectedLiveSource_ = current;
  Notify("SelectedLiveSource");
}

void MainViewModel::SetSelectedLiveSource(std::string name) {
  CheckThread("SelectedLiveSource");
  // An empty name or the name already selected starts nothing, so a picker that writes back the
  // value it was just told causes no camera change.
  if (name.empty() || name == selectedLiveSource_) return;
  if (CanChangeLiveSource()) {
    Track(ChangeLiveSourceAsync(std::move(name)));
    return;
  }
  // The picker shows the camera in use again.
  PostToUi([](MainViewModel& self) { self.Notify("SelectedLiveSource"); });
}

Task<> MainViewModel::ChangeLiveSourceAsync(std::string name) {
  CheckThread("ChangeLiveSourceAsync");
  const auto self = shared_from_this();
  // The picker shows the wanted camera at once, before the gate is entered. This is provisional:
  // the engine's own answer replaces it below.
  selectedLiveSource_ = name;
  Notify("SelectedLiveSource");
  Result<> result;
  {
    // A second change waits here until the first has left the gate, so two never run in the engine
    // together. Held gives the gate back at the end of this block, also when the change throws.
    co_await liveSourceGate_.EnterAsync(*ui_);
    const AsyncGate::Held held(liveSourceGate_);
    Task<Result<>> changing = ChangeSourceAsync(name);
    result = co_await std::move(changing);
  }
  // Read back from the engine instead of keeping the requested name, so after a failed change the
  // picker returns to the camera really in use.
  selectedLiveSource_ = CurrentLiveSourceName(Engine());
  PostToUi([](MainViewModel& vm) { vm.Notify("SelectedLiveSource"); });
  if (!result.Ok()) {
    SetErrorMessage(result.Error());
    co_return;
  }
  // The default camera is saved as none, so that no later start looks for a device of that name.
  if (preferences_) {
    // The preferences are changed in a copy and handed over whole, so preferences_ itself is not
    // altered here before SavePreferences takes the new value.
    AppPreferences next = *preferences_;
    next.LiveSource = CameraLiveSource::RequestFor(name);
    SavePreferences(std::move(next));
  }
  StateUpdated();
}

Task<Result<>> MainViewModel::ChangeSourceAsync(std::string name) {
  const auto self = shared_from_this();
  // The lambda has its own copy of the name and uses this, which self keeps alive until the
  // awaited task is done.
  Task<Result<>> changing =
      OutcomeOnUiAsync("Change the camera", [this, name] { return engine_->ChangeLiveSourceAsync(name); });
  const Result<> result = co_await std::move(changing);
  // Both updates run whatever the result, because a failed change can also leave the engine with a
  // different picture or status than before.
  FramingUpdated();
  StateUpdated();
  co_return result;
}

}  // namespace pelmorant
