#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/camera/EngineOptions.h"
#include "engine/camera/EngineServices.h"
#include "engine/camera/EngineStartResult.h"
#include "engine/camera/FrameComposer.h"
#include "engine/camera/LatestFrame.h"
#include "engine/camera/LiveSourceStatus.h"
#include "engine/camera/PendingEvents.h"
#include "engine/camera/VirtualCameraPort.h"
#include "engine/clips/BaseSourceSwitch.h"
#include "engine/clips/ClipPlayer.h"
#include "engine/clips/ClipRecorder.h"
#include "engine/clips/RecordingSummary.h"
#include "engine/feed/OutputFeedSection.h"
#include "engine/live/ILiveSource.h"
#include "model/clips/ClipInfo.h"
#include "model/clips/ClipLibrary.h"
#include "model/core/DateTimeOffset.h"
#include "model/core/EngineMessage.h"
#include "model/core/Event.h"
#include "model/core/Result.h"
#include "model/overlays/Overlay.h"
#include "model/timing/RepeatThrottle.h"
#include "platform/core/Threads.h"

namespace pelmorant {

// A recording that became a Stand-In Clip.
struct StoppedRecording {
  ClipInfo Clip;
  RecordingSummary Summary;
};

// The camera engine: owns the Output Feed section, the virtual camera and the current Live
// Source, and composes 30 frames a second on its tick thread "Pelmorant engine tick" from the
// newest live frame, writing each into the Output Feed. It reports to the program through its
// events, which are raised outside its tick lock, and through the log callback.
//
// Locks, outermost first: the API lock, the overlay lock, the tick lock (held for a whole
// tick); the raise lock comes before the tick lock. All are re-entrant; the preview lock is held only for a copy.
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

  // Shuts the engine down once, step by step, going on past a failing step. Blocks until the
  // shutdown has finished, also when another thread started it.
  void DisposeAsync();

  PelmorantEngine(Passkey, EngineOptions options, std::shared_ptr<ILiveSource> liveSource,
                  std::unique_ptr<OutputFeedSection> section, std::unique_ptr<IVirtualCamera> virtualCamera, Log log,
                  EngineServices services);
  ~PelmorantEngine();
  PelmorantEngine(const PelmorantEngine&) = delete;
  PelmorantEngine& operator=(const PelmorantEngine&) = delete;

  const EngineOptions& Options() const { return options_; }
  // This run's Output Feed name.
  const std::string& FeedName() const { return feedName_; }

  LiveSourceStatus LiveStatus();
  std::shared_ptr<ILiveSource> LiveSource();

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

  // Live, Stand-In or a fade between them.
  SwitchState State();

  // Fades to the Stand-In Clip, or to Live; a refusal says why. Already there is no refusal.
  Result<> RequestStandIn();
  Result<> RequestLive();
  // Towards Live while on or going to the Stand-In, else towards the Stand-In.
  Result<> SwitchBaseSource();

  // The data folder's "Clips".
  std::filesystem::path ClipsFolder() const { return options_.DataFolder / "Clips"; }
  // The Clip Library's entries; none when it did not load.
  std::vector<ClipInfo> Clips();
  std::optional<ClipInfo> SelectedClip();
  // A copy of the selected Clip's first frame, for a still picture of the Stand-In.
  std::optional<std::vector<std::uint8_t>> SelectedClipFirstFrame();
  // Makes the Clip (by id or name) the Stand-In; only while Live. Decodes it to count its
  // frames when its count is not known. Blocks.
  Result<ClipInfo> SelectClip(const std::string& nameOrId);
  // Copies a video file into the Clip Library under `name` (else its file name). Blocks.
  Result<ClipInfo> ImportClip(const std::filesystem::path& path, const std::optional<std::string>& name);
  Result<> RenameClip(const std::string& nameOrId, const std::string& newName);
  Result<> DeleteClip(const std::string& nameOrId);

  // Starts recording a new Clip from the live picture; the Live Source must be Ok. Blocks.
  Result<> StartRecording();
  // Ends the recording and adds it to the Clip Library as `name` (else "Clip " + the local
  // time); or why it was not kept, also the text of a recording the tick discarded. Blocks.
  Result<StoppedRecording> StopRecording(const std::optional<std::string>& name);

  // Writes the overlays and the selected Clip into "settings.json"; not when it could not be
  // read at the start. A failure is also raised as Error.
  Result<> SaveSettings();

  Event<SwitchState> StateChanged;
  Event<LiveSourceStatus> LiveStatusChanged;
  Event<EngineMessage> Error;
  // Pets that follow the face or climb on the user moved.
  Event<> PetsFollowed;

 private:
  void StartTick();
  void Run();
  void TickOnce(RepeatThrottle& failures);
  void Tick();
  bool UpdateLiveStatus(std::optional<std::int64_t> frameAge);
  void ReportLiveStatus(LiveSourceStatus next);
  void KeepLivePreview(std::span<const std::uint8_t> frame, std::int64_t utcTicks);
  void ForgetLivePreview();
  std::span<const std::uint8_t> DrawOverlays(std::span<const std::uint8_t> frame, std::int64_t time);

  std::optional<std::string> StartLiveSource(const std::shared_ptr<ILiveSource>& source, std::uint32_t generation,
                                             bool quiet);
  void OnLiveFailed(const std::string& text);
  void SetLiveFailure(const std::string& text);

  void Shutdown();

  std::optional<std::string> LibraryRefusal();
  Result<> DescribeSwitchAnswer(SwitchRequestResult answer);
  std::span<const std::uint8_t> NextClipFrame(bool liveFresh, bool& stalled);
  void OnClipStalled(bool liveFresh);
  void RecordTick(std::span<const std::uint8_t> live, bool liveFresh);
  static DateTimeOffset LocalNow();
  void LoadSettings();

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
  std::stop_source stop_;
  LatestFrame latest_;
  const std::int64_t startTime_;
  const std::unique_ptr<OutputFeedSection> section_;
  BoundedThread tickThread_;  // started once by the start, stopped by the shutdown

  // Under the API lock.
  std::recursive_mutex apiLock_;
  std::optional<ClipLibrary> library_;
  std::string libraryFailure_;
  std::unique_ptr<IVirtualCamera> virtualCamera_;
  bool shuttingDown_ = false;

  // Under the overlay lock. The overlays are kept and saved again; drawing them comes later.
  std::recursive_mutex overlayLock_;
  std::shared_ptr<const std::vector<Overlay>> overlays_ = std::make_shared<const std::vector<Overlay>>();
  std::optional<std::string> settingsLoadFailure_;
  bool restoringSelectedClip_ = false;

  // Under the tick lock.
  std::recursive_mutex tickLock_;
  std::shared_ptr<ILiveSource> liveSource_;
  std::atomic<std::uint32_t> generation_{0};
  std::optional<std::string> liveFailure_;
  std::int32_t liveFailureCount_ = 0;
  LiveSourceStatus status_ = LiveSourceStatus::Starting;
  std::int64_t startingSince_;
  bool changeInProgress_ = false;
  BaseSourceSwitch switch_;
  SwitchState reportedState_ = SwitchState::Live;
  std::unique_ptr<ClipPlayer> player_;
  std::optional<ClipInfo> selectedClip_;
  std::int64_t clipFrame_ = 0;  // Clip frames taken since the Clip last started over
  bool stallReported_ = false;
  std::shared_ptr<ClipRecorder> recording_;
  std::optional<std::string> discardText_;  // of the recording the tick discarded, until the next start or stop
  std::shared_future<void> cleanup_;        // stopping the discarded recordings, one after the other
  PendingEvents pending_{tickLock_};
  FrameComposer composer_;
  std::shared_future<void> shutdown_;

  // Under the preview lock; previewKept_ says whether preview_ holds a kept picture.
  std::mutex previewLock_;
  std::vector<std::uint8_t> preview_;
  std::int64_t previewUtcTicks_ = 0;
  std::atomic<bool> previewKept_{false};

  // Written by one side, read by the tick.
  std::atomic<bool> mirror_{false};
  std::atomic<bool> livePreviewWanted_{false};

  // Live Source failures reach the log once a minute per text.
  std::mutex liveFailureThrottleLock_;
  RepeatThrottle liveFailureThrottle_;
};

}  // namespace pelmorant
