#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "engine/faces/FaceFrameHandoff.h"
#include "engine/faces/FaceJob.h"
#include "engine/faces/IFaceSensor.h"
#include "engine/faces/SeenFace.h"
#include "engine/overlays/PetStep.h"
#include "model/core/AutoResetEvent.h"
#include "model/core/Mutex.h"
#include "model/faces/FaceFollow.h"
#include "model/faces/FaceReactions.h"
#include "model/faces/FaceSighting.h"
#include "model/faces/HeadShake.h"
#include "model/pets/PetClimb.h"
#include "platform/core/Threads.h"

namespace pelmorant {

// Loads the face sensor from the face models folder, after loading the inference runtime from
// the runtime folder when there is one.
using FaceSensorLoader = std::function<std::unique_ptr<IFaceSensor>(
    const std::filesystem::path& faceModels, const std::optional<std::filesystem::path>& runtime)>;

// The ONNX face sensor of the "face" add-on.
std::unique_ptr<IFaceSensor> LoadOnnxFaceSensor(const std::filesystem::path& faceModels,
                                                const std::optional<std::filesystem::path>& runtime);

// What face sensing asks of the engine around it. Face sensing's threads may outlive the
// engine by a little at its end: every call must then do nothing.
class FaceSensingHost {
 public:
  virtual ~FaceSensingHost() = default;
  // Plays a pet's reaction; a refusal is ignored.
  virtual void PlayPet(const std::string& id, const std::string& action) = 0;
  // One following or climbing step of a pet (EngineOverlays::StepPet); whether it moved.
  virtual bool StepPet(const std::string& id, const PetStepFunction& step) = 0;
  // Puts a pet that walks back to idle.
  virtual void StopWalking(const std::string& id) = 0;
  // Face sensing failed for good with `text`: the face jobs are made again (as none) and the
  // text is raised as an error.
  virtual void SensingStopped(const std::string& text) = 0;
  // Pets that follow the face or climb moved.
  virtual void PetsFollowed() = 0;
  // The follow loop failed, the first time in the engine's life: raised as an error.
  virtual void FollowingFailed(const std::string& text) = 0;
};

struct FaceSensingOptions {
  std::filesystem::path FaceModelsFolder;
  std::optional<std::filesystem::path> RuntimeFolder;
  FaceSensorLoader LoadSensor = LoadOnnxFaceSensor;
  // The engine's monotonic time, 100-ns ticks.
  std::function<std::int64_t()> Now;
  std::function<void(const std::string&)> Log;
};

// The engine's face sensing: finds the user's face when something needs it (WatchFace, or pets
// that follow the face, climb on the user or react to face cues), on the thread "Pelmorant face
// sensor" from frames the tick offers through the hand-off, and publishes the latest face, head
// shakes and face cues. The thread "Pelmorant face follow" moves following and climbing pets 30
// times a second while some do, and idles otherwise.
//
// The face lock (here) comes after the overlay lock: the overlays hand their jobs in under
// theirs, and nothing here calls the host while holding the face lock. Both threads share
// ownership of this object, so a thread left running at the shutdown never touches freed state.
class FaceSensing final : public IFaceJobs, public std::enable_shared_from_this<FaceSensing> {
 public:
  // Checks the face models: while they are missing face sensing is unavailable.
  explicit FaceSensing(FaceSensingOptions options);
  ~FaceSensing() override;
  FaceSensing(const FaceSensing&) = delete;
  FaceSensing& operator=(const FaceSensing&) = delete;

  // Before the first jobs come.
  void Connect(std::shared_ptr<FaceSensingHost> host) { host_ = std::move(host); }

  bool Available() override EXCLUDES(lock_);
  // Starts the sensor thread the first time face sensing is wanted, and the follow loop when
  // some job moves pets and it is not running.
  void JobsChanged(std::shared_ptr<const FaceJobs> jobs) override EXCLUDES(lock_);

  // The application wants faces without any pet; the caller makes the jobs again after setting.
  void SetWatchFace(bool watch) EXCLUDES(lock_);
  bool WatchFace() EXCLUDES(lock_);
  // Face sensing can run and something needs it.
  bool FaceWanted() EXCLUDES(lock_);
  // Why face sensing cannot run (the models' absence, or a failure), or none.
  std::optional<std::string> Unavailable() EXCLUDES(lock_);
  // While the models were missing: takes these folders and checks them again; true when the
  // caller should make the jobs again.
  bool UseFaceModels(const std::filesystem::path& faceModels, const std::optional<std::filesystem::path>& runtime)
      EXCLUDES(lock_);

  // The latest face when found less than 0.5 s ago.
  std::optional<FaceBox> LatestFace() EXCLUDES(seenLock_);
  // The latest detection when it was on the live picture.
  std::optional<FaceSighting> LatestLiveSighting() EXCLUDES(seenLock_);
  // The latest detection, as published.
  std::optional<SeenFace> LatestSeenFace() EXCLUDES(seenLock_);

  // Where the tick offers its frames.
  FaceFrameHandoff& Handoff() { return handoff_; }

  // The shutdown: no thread starts any more, and the follow loop is stopped and waited for.
  void StopFollowing() EXCLUDES(lock_);
  // Stops the sensor thread, waiting at most `wait`; true when it ended (or never ran).
  bool StopSensor(std::chrono::steady_clock::duration wait) EXCLUDES(lock_);

 private:
  using Clock = std::function<std::int64_t()>;

  // A detection older than this (0.5 s, in ticks) no longer counts as the face's place.
  static constexpr std::int64_t kFaceFreshAge = 5'000'000;

  void Log(const std::string& line) const;
  std::shared_ptr<const FaceJobs> Jobs() EXCLUDES(lock_);

  // The sensor thread.
  void SenseFaces(const std::stop_token& stop);
  void Sense(const FaceFrameHandoff::Frame& frame, const std::stop_token& stop);
  void Detect(const FaceFrameHandoff::Frame& frame, const FaceJobs& jobs);
  void FailSensing(const std::exception_ptr& error) EXCLUDES(lock_);

  // The follow thread.
  void FollowThread(const std::stop_token& stop);
  void FollowWhileMoving(const std::stop_token& stop);
  bool TakeMovingJobs(FaceJobs& moving) EXCLUDES(lock_);
  bool Follow(const std::string& id, FaceFollow& state, const std::optional<FaceBox>& face, double elapsedMs);
  bool Climb(const std::string& id, PetClimb& state, const std::optional<FaceBox>& face, bool shaken,
             std::int64_t now);

  const Clock now_;
  const std::function<void(const std::string&)> log_;
  const FaceSensorLoader loadSensor_;
  std::shared_ptr<FaceSensingHost> host_;
  FaceFrameHandoff handoff_;

  Mutex lock_;
  std::shared_ptr<const FaceJobs> jobs_ GUARDED_BY(lock_) = std::make_shared<const FaceJobs>();
  bool watch_ GUARDED_BY(lock_) = false;
  std::optional<std::string> unavailable_ GUARDED_BY(lock_);
  bool modelsMissing_ GUARDED_BY(lock_) = false;
  std::filesystem::path faceModels_ GUARDED_BY(lock_);
  std::optional<std::filesystem::path> runtime_ GUARDED_BY(lock_);
  bool stopped_ GUARDED_BY(lock_) = false;
  BoundedThread sensorThread_ GUARDED_BY(lock_);
  BoundedThread followThread_ GUARDED_BY(lock_);
  bool following_ GUARDED_BY(lock_) = false;
  AutoResetEvent followWake_;

  mutable Mutex seenLock_;
  std::optional<SeenFace> seen_ GUARDED_BY(seenLock_);
  std::atomic<std::int64_t> lastHeadShake_{0};
  std::atomic<bool> followFailureReported_{false};

  // The sensor thread's alone.
  std::unique_ptr<IFaceSensor> sensor_;
  HeadShake headShake_;
  FaceReactions reactions_;
  std::int64_t lastLandmarks_ = 0;
  bool landmarksRan_ = false;
  FivePoints five_{};
  std::array<PointF, CropGeometry::kLandmarkCount> landmarks_{};
};

}  // namespace pelmorant
