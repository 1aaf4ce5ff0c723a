#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/camera/EngineOptions.h"
#include "engine/camera/EngineServices.h"
#include "engine/camera/EngineStartResult.h"
#include "engine/camera/FramePipeline.h"
#include "engine/camera/LatestFrame.h"
#include "engine/camera/LivePreview.h"
#include "engine/camera/TickState.h"
#include "engine/camera/VirtualCameraPort.h"
#include "engine/clips/RecordingSummary.h"
#include "engine/faces/FaceSensing.h"
#include "engine/feed/OutputFeedSection.h"
#include "engine/live/ILiveSource.h"
#include "engine/overlays/EngineOverlays.h"
#include "model/clips/ClipInfo.h"
#include "model/clips/ClipLibrary.h"
#include "model/core/EngineMessage.h"
#include "model/core/Event.h"
#include "model/core/Mutex.h"
#include "model/core/OnceOperation.h"
#include "model/core/Result.h"
#include "model/time/DateTimeOffset.h"
#include "model/timing/RepeatThrottle.h"
#include "platform/core/Threads.h"
#include "platform/hotkeys/GlobalHotkey.h"

namespace pelmorant {

// A recording that became a Stand-In Clip.
struct StoppedRecording {
  ClipInfo Clip;
  RecordingSummary Summary;
};

// The camera engine: owns the Output Feed section, the virtual camera and the current Live
// Source, and composes 30 frames a second on its tick thread "Pelmorant engine tick" from the
// newest live frame, writing each into the Output Feed. It coordinates components that each
// keep their own state: the tick state (Live Source status, Stand-In, Clip recording) with the
// frame pipeline, the live preview, the engine settings, face sensing, and the shutdown. It
// reports through its events, raised outside the tick lock, and through the log callback.
//
// Locks, outermost first: the Live Source change lock, the API lock (here), the overlay lock
// (the settings), the face lock (face sensing), the tick lock (the tick state, held for a whole
// tick); the raise lock (pending events) also comes before the tick lock. The preview lock and
// the snapshot lock are held only for a copy. None is re-entered: getters read the snapshot the
// tick publishes.
class PelmorantEngine : public std::enable_shared_from_this<PelmorantEngine> {
  struct Passkey {};

 public:
  using Log = std::function<void(const std::string&)>;

  // Creates the Output Feed section and the virtual camera (when asked), starts the Live Source
  // and the tick. Blocks until done; call it on the thread pool. Only the section and the camera
  // can make it fail, and then the Live Source has been released; a Live Source that does not
  // open leaves the engine running with the status Failed.
  static EngineStartResult StartAsync(EngineOptions options, std::shared_ptr<ILiveSource> liveSource, Log log,
                                      EngineServices services = {});

  // Starts the shutdown on the thread pool the first time and returns it; every caller gets the
  // same one, to await (WaitAsync) or block on (Wait). Safe from an event handler on the tick thread.
  OnceOperation& DisposeAsync();
  // The same shutdown, started on `executor` when it has not started yet (for a stop that must
  // not wait for the pool's workers, which may be the stuck ones).
  OnceOperation& DisposeOn(IExecutor& executor);

  PelmorantEngine(Passkey, EngineOptions options, std::shared_ptr<ILiveSource> liveSource,
                  std::unique_ptr<OutputFeedSection> section, std::unique_ptr<IVirtualCamera> virtualCamera, Log log,
                  EngineServices services);
  ~PelmorantEngine();
  PelmorantEngine(const PelmorantEngine&) = delete;
  PelmorantEngine& operator=(const PelmorantEngine&) = delete;

  const EngineOptions& Options() const { return options_; }
  // This run's Output Feed name.
  const std::string& FeedName() const { return feedName_; }
  // Copies the newest Output Feed frame (3,110,400 bytes, pitch 1920); NoBuffer once closed.
  // Any thread: it takes the feed's lock as the writer does.
  FrameReadStatus ReadOutput(std::span<std::uint8_t> destination) { return section_->Read(destination); }

  LiveSourceStatus LiveStatus() const { return tick_.Snapshot()->LiveStatus; }
  std::shared_ptr<ILiveSource> LiveSource() const { return tick_.Snapshot()->LiveSource; }
  // What the Live Source reported when it failed, or none.
  std::optional<std::string> LiveFailure() const { return tick_.Snapshot()->LiveFailure; }

  // Makes `source` (not yet started) the Live Source: releases the old one and starts it; the
  // virtual camera keeps its Output Feed meanwhile. Refused while a Clip recording runs (the
  // offered source is then released); a source that fails to open stays current, and the
  // recovery tries its replacement every 2 s. Blocks; call it on the thread pool.
  Result<> ChangeLiveSourceAsync(std::shared_ptr<ILiveSource> source) EXCLUDES(liveChangeLock_);

  // Removes the virtual camera when there is one and makes it again for this run's Output Feed
  // (after the camera was installed); the engine goes on without one when that fails.
  Result<> RecreateVirtualCamera() EXCLUDES(apiLock_);
  // A virtual camera publishes the Output Feed now; any thread, never waits.
  bool HasVirtualCamera() const { return hasVirtualCamera_; }

  // One step of the recovery that runs every 2 s: when the Live Source is Lost or Failed and no
  // recording runs, starts the replacement the source makes (none: it stays lost). Runs on the
  // recovery thread, or, for an engine whose services asked for ManualTick, when the caller
  // calls it; one thread at a time.
  void RunRecovery();

  // Output frames are flipped left to right while on.
  bool Mirror() const { return mirror_.load(std::memory_order_relaxed); }
  void SetMirror(bool on) { mirror_.store(on, std::memory_order_relaxed); }

  // Set while the main window shows the camera: the tick keeps the live picture for it while a
  // Stand-In is on screen.
  bool LivePreviewWanted() const { return livePreviewWanted_.load(std::memory_order_relaxed); }
  void SetLivePreviewWanted(bool on) { livePreviewWanted_.store(on, std::memory_order_relaxed); }

  // Copies the kept live picture (3,110,400 bytes) when one younger than 0.5 s is kept and the
  // preview is wanted.
  bool ReadLivePreview(std::span<std::uint8_t> destination);

  // Copies the newest Output Feed frame (3,110,400 bytes, pitch 1920) under the section's lock,
  // for the main window's preview; NoBuffer once the feed is closed.
  FrameReadStatus ReadOutputFeed(std::span<std::uint8_t> destination);

  // Live, Stand-In or a fade between them.
  SwitchState State() const { return tick_.Snapshot()->State; }

  // Fades to the Stand-In Clip, or to Live; a refusal says why. Already there is no refusal.
  Result<> RequestStandIn() { return tick_.RequestStandIn(); }
  Result<> RequestLive() { return tick_.RequestLive(); }
  // Towards Live while on or going to the Stand-In, else towards the Stand-In.
  Result<> SwitchBaseSource() { return tick_.SwitchBaseSource(); }

  // Registers the system-wide hotkey whose every press toggles between Live and the Stand-In
  // (a refusal is raised as Error "Hotkey: " + why); its description ("Ctrl+Alt+S"), or why it
  // could not be registered. Blocks until the hotkey's thread has tried.
  Result<std::string> RegisterSwitchHotkey(std::int32_t modifiers, std::int32_t key) EXCLUDES(hotkeyLock_);
  // Lets the switch hotkey go when one is registered.
  void UnregisterSwitchHotkey() EXCLUDES(hotkeyLock_);

  // The data folder's "Clips".
  std::filesystem::path ClipsFolder() const { return options_.DataFolder / "Clips"; }
  // The Clip Library's entries; none when it did not load.
  std::vector<ClipInfo> Clips() EXCLUDES(apiLock_);
  std::optional<ClipInfo> SelectedClip() const { return tick_.Snapshot()->SelectedClip; }
  // A copy of the selected Clip's first frame, for a still picture of the Stand-In.
  std::optional<std::vector<std::uint8_t>> SelectedClipFirstFrame() { return tick_.SelectedClipFirstFrame(); }
  // Makes the Clip (by id or name) the Stand-In; only while Live. Decodes it to count its
  // frames when its count is not known. Blocks.
  Result<ClipInfo> SelectClip(const std::string& nameOrId) EXCLUDES(apiLock_);
  // Copies a video file into the Clip Library under `name` (else its file name). Blocks.
  Result<ClipInfo> ImportClip(const std::filesystem::path& path, const std::optional<std::string>& name)
      EXCLUDES(apiLock_);
  Result<> RenameClip(const std::string& nameOrId, const std::string& newName) EXCLUDES(apiLock_);
  Result<> DeleteClip(const std::string& nameOrId) EXCLUDES(apiLock_);

  // A Clip recording runs; read from the published snapshot, so it never waits behind a start.
  bool IsRecording() const { return tick_.Snapshot()->Recording; }
  // Starts recording a new Clip from the live picture; the Live Source must be Ok. Blocks.
  Result<> StartRecording() EXCLUDES(apiLock_);
  // Ends the recording and adds it to the Clip Library as `name` (else "Clip " + the local
  // time); or why it was not kept, also the text of a recording the tick discarded. Blocks.
  Result<StoppedRecording> StopRecording(const std::optional<std::string>& name) EXCLUDES(apiLock_);

  // Why the Clip Library and "settings.json" could not be read at the start; none for each that
  // could.
  std::optional<std::string> LibraryLoadFailure() EXCLUDES(apiLock_);
  std::optional<std::string> SettingsLoadFailure() { return overlays_.LoadFailure(); }

  // Writes the overlays and the selected Clip into "settings.json"; not when it could not be
  // read at the start. A failure is also raised as Error.
  Result<> SaveSettings();

  // The overlays on the picture, in drawing order.
  std::vector<Overlay> Overlays() { return overlays_.Overlays(); }
  // Adds a text sized to fit it, or a picture, animation, drawing or pet (a pet's path is its
  // manifest), and saves; the new overlay or why not. Rendering blocks the caller.
  Result<Overlay> AddTextOverlay(const std::string& text, std::int32_t x, std::int32_t y, float fontSize,
                                 double opacity, const std::string& colour, const std::string& fontFamily);
  Result<Overlay> AddImageOverlay(const std::filesystem::path& path, std::int32_t x, std::int32_t y, std::int32_t width,
                                  std::int32_t height, double opacity);
  // Replaces the overlay by `edit` of it, saving when asked; the stored overlay or why not.
  Result<Overlay> UpdateOverlay(const std::string& id, const std::function<Overlay(const Overlay&)>& edit, bool save);
  Result<> RemoveOverlay(const std::string& id);
  // The size a text overlay of this text needs.
  Result<TextExtent> MeasureText(const std::string& text, const std::string& fontFamily, float fontSize) {
    return EngineOverlays::MeasureText(text, fontFamily, fontSize);
  }

  // Pets: their action names, a command (an action or loop by name), their face reactions and
  // why one cannot live on the user; empty answers for overlays that are no pets.
  std::vector<std::string> PetActions(const std::string& id) { return overlays_.PetActions(id); }
  // "jump" and "ball" for a pet that climbs on the user go to its next climbing step.
  Result<> CommandPet(const std::string& id, const std::string& name) { return overlays_.CommandPet(id, name); }
  std::map<FaceCue, std::string> PetReactions(const std::string& id) { return overlays_.PetReactions(id); }
  std::optional<std::string> PetClimbUnavailable(const std::string& id) { return overlays_.PetClimbUnavailable(id); }
  // While the user drags a pet it is held: face following leaves it where the user puts it.
  void HoldPet(const std::string& id, bool hold) { overlays_.HoldPet(id, hold); }

  // Face sensing. The application wants the face without any pet (the Bubble following the
  // face, or the camera kept centred on it).
  void SetWatchFace(bool watch);
  bool WatchFace() const { return faces_->WatchFace(); }
  // Face sensing can run and something needs it.
  bool FaceWanted() const { return faces_->FaceWanted(); }
  // The latest face when found less than 0.5 s ago.
  std::optional<FaceBox> LatestFace() const { return faces_->LatestFace(); }
  // The latest detection when it was on the live picture (not a Stand-In Clip nor a crossfade).
  std::optional<FaceSighting> LatestLiveSighting() const { return faces_->LatestLiveSighting(); }
  // The latest detection as it was published.
  std::optional<SeenFace> LatestSeenFace() const { return faces_->LatestSeenFace(); }
  // After the face models were installed: while they were missing, takes these folders and
  // checks them again.
  void UseFaceModels(const std::filesystem::path& faceModelsFolder,
                     const std::optional<std::filesystem::path>& runtimeFolder);
  // Why face sensing cannot run, or none.
  std::optional<std::string> FaceSensingUnavailable() const { return faces_->Unavailable(); }
  // The frames the tick copied for the face sensor, and the offers dropped because it was busy.
  FaceFrameHandoff::Counts FaceFrameCounts() const { return faces_->Handoff().Count(); }

  // Runs one tick now, as the tick thread does (its events are raised before it returns); for
  // an engine whose services asked for ManualTick.
  void RunTick();

  Event<SwitchState> StateChanged;
  Event<LiveSourceStatus> LiveStatusChanged;
  Event<EngineMessage> Error;
  // Pets that follow the face or climb on the user moved.
  Event<> PetsFollowed;

 private:
  void StartTick();
  void StartRecovery();
  // Starts `source` under `generation`; the text of a failure to open, recorded as the live
  // failure while `generation` is current (and logged unless `quiet`).
  std::optional<std::string> StartLiveSource(const std::shared_ptr<ILiveSource>& source, std::uint32_t generation,
                                             bool quiet);
  class LatestFrameLender;
  // Replaces `expected` by `replacement` when it is still current and lost or failed; none when
  // it reopened or nothing was swapped, else why it did not reopen.
  Result<> ReopenLiveSource(const std::shared_ptr<ILiveSource>& expected, std::shared_ptr<ILiveSource> replacement)
      EXCLUDES(liveChangeLock_);
  bool ShuttingDown() EXCLUDES(apiLock_);
  void OnLiveFailed(const std::string& text);
  void LogLiveFailure(const std::string& text);
  void LoadSettings();
  void Shutdown();
  // None when the Clip Library can be used, else why not.
  std::optional<std::string> LibraryRefusal() const REQUIRES(apiLock_);
  static DateTimeOffset LocalNow();
  TickReports Reports();
  class FaceHost;
  // Gives face sensing its way back to the engine; before the first face jobs.
  void ConnectFaceSensing();
  // Stops the follow loop, saves pets it moved, and stops the face sensor thread (at most 2 s).
  void StopFaceSensing();

  template <typename... Args>
  void Raise(const Event<Args...>& event, const Args&... args) {
    event.RaiseEach([this](std::exception_ptr error) { LogHandlerFailure(error); }, args...);
  }
  void LogHandlerFailure(const std::exception_ptr& error);

  // Fixed after construction.
  const EngineOptions options_;
  const Log log_;
  const EngineServices services_;
  const std::string feedName_;
  const std::unique_ptr<OutputFeedSection> section_;
  LatestFrame latest_;
  LivePreview preview_;
  const std::shared_ptr<FaceSensing> faces_;
  EngineOverlays overlays_;
  TickState tick_;
  FramePipeline pipeline_;             // the tick thread's alone
  RepeatThrottle tickFailures_;        // the tick thread's alone
  BoundedThread tickThread_;           // started once by the start, stopped by the shutdown
  BoundedThread recoveryThread_;       // the same
  RepeatThrottle recoveryThrottle_;    // the recovery's alone
  std::atomic<bool> stopping_{false};  // set when the shutdown stops the threads
  OnceOperation shutdown_;

  // One Live Source change or reopening at a time, and none while the shutdown marks itself.
  Mutex liveChangeLock_ ACQUIRED_BEFORE(apiLock_);
  // The API lock: serialises the Clip operations and the recording start and stop.
  Mutex apiLock_ ACQUIRED_BEFORE(overlays_.lock, tick_.lock);
  std::optional<ClipLibrary> library_ GUARDED_BY(apiLock_);
  std::string libraryFailure_ GUARDED_BY(apiLock_);
  std::unique_ptr<IVirtualCamera> virtualCamera_ GUARDED_BY(apiLock_);
  bool shuttingDown_ GUARDED_BY(apiLock_) = false;

  Mutex hotkeyLock_;  // held only to swap the switch hotkey
  std::unique_ptr<GlobalHotkey> switchHotkey_ GUARDED_BY(hotkeyLock_);

  // Written by one side, read by the tick.
  std::atomic<bool> mirror_{false};
  std::atomic<bool> hasVirtualCamera_{false};
  std::atomic<bool> livePreviewWanted_{false};

  // Live Source failures reach the log once a minute per text.
  Mutex liveFailureThrottleLock_;
  RepeatThrottle liveFailureThrottle_ GUARDED_BY(liveFailureThrottleLock_);
};

}  // namespace pelmorant
