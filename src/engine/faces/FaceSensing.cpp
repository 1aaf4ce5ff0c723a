// Face sensing's state: what wants the face, whether it can run, its two threads and the latest
// detection. The sensor's passes are in FaceSensorPass.cpp, the follow loop in FaceFollowLoop.cpp.
#include "engine/faces/FaceSensing.h"

#include <algorithm>

#include "engine/faces/OnnxFaceSensor.h"
#include "platform/onnx/OnnxRuntimeFiles.h"

namespace pelmorant {
namespace {

constexpr const char* kSensorThreadName = "Pelmorant face sensor";
constexpr const char* kFollowThreadName = "Pelmorant face follow";

}  // namespace

std::unique_ptr<IFaceSensor> LoadOnnxFaceSensor(const std::filesystem::path& faceModels,
                                                const std::optional<std::filesystem::path>& runtime) {
  // OnnxFaceSensor::Load makes the same call with the models folder, so the runtime folder has to
  // come first to be tried first.
  if (runtime) OnnxRuntimeFiles::LoadBeside(*runtime);
  return OnnxFaceSensor::Load(faceModels);
}

FaceSensing::FaceSensing(FaceSensingOptions options)
    : now_(std::move(options.Now)), log_(std::move(options.Log)), loadSensor_(std::move(options.LoadSensor)) {
  MutexLock hold(lock_);
  faceModels_ = std::move(options.FaceModelsFolder);
  runtime_ = std::move(options.RuntimeFolder);
  unavailable_ = OnnxFaceSensor::Missing(faceModels_);
  // Tells absent models, which UseFaceModels may still cure, from a failure, which stays for good.
  modelsMissing_ = unavailable_.has_value();
}

FaceSensing::~FaceSensing() = default;

void FaceSensing::Log(const std::string& line) const { log_(line); }

bool FaceSensing::Available() {
  MutexLock hold(lock_);
  return !unavailable_;
}

void FaceSensing::JobsChanged(std::shared_ptr<const FaceJobs> jobs) {
  MutexLock hold(lock_);
  jobs_ = std::move(jobs);
  const bool wanted = !unavailable_ && (watch_ || !jobs_->empty());
  handoff_.SetWanted(wanted);
  if (!wanted || stopped_) return;
  if (!sensorThread_.IsStarted()) {
    // Offers may already be wanted here, but they are refused until Open has sized the buffer.
    handoff_.Open();
    sensorThread_ = BoundedThread(kSensorThreadName, ThreadPriority::BelowNormal,
                                  [self = shared_from_this()](std::stop_token stop) { self->SenseFaces(stop); });
  }
  const bool moves = std::any_of(jobs_->begin(), jobs_->end(), [](const FaceJob& job) { return job.Moves(); });
  // following_ is tested and set under one hold of the lock, so two calls in a row start or wake
  // the loop once.
  if (following_ || !moves) return;
  following_ = true;
  // The thread outlives a spell of following: later spells only wake it.
  if (followThread_.IsStarted()) {
    followWake_.Set();
  } else {
    followThread_ = BoundedThread(kFollowThreadName, ThreadPriority::Normal,
                                  [self = shared_from_this()](std::stop_token stop) { self->FollowThread(stop); });
  }
}

std::shared_ptr<const FaceJobs> FaceSensing::Jobs() {
  MutexLock hold(lock_);
  return jobs_;
}

void FaceSensing::SetWatchFace(bool watch) {
  MutexLock hold(lock_);
  // Only keeps the wish. The hand-off and the threads learn of it in the next JobsChanged, which
  // reads watch_.
  watch_ = watch;
}

bool FaceSensing::WatchFace() {
  MutexLock hold(lock_);
  return watch_;
}

bool FaceSensing::FaceWanted() {
  MutexLock hold(lock_);
  return !unavailable_ && (watch_ || !jobs_->empty());
}

std::optional<std::string> FaceSensing::Unavailable() {
  MutexLock hold(lock_);
  return unavailable_;
}

bool FaceSensing::UseFaceModels(const std::filesystem::path& faceModels,
                                const std::optional<std::filesystem::path>& runtime) {
  MutexLock hold(lock_);
  // Also refuses after a failed pass, since FailSensing clears modelsMissing_ while unavailable_
  // stays set.
  if (!modelsMissing_) return false;
  faceModels_ = faceModels;
  runtime_ = runtime;
  // The new folder may lack models too. The caller still gets true, and unavailable_ then names
  // the new folder.
  unavailable_ = OnnxFaceSensor::Missing(faceModels_);
  modelsMissing_ = unavailable_.has_value();
  return true;
}

std::optional<FaceBox> FaceSensing::LatestFace() {
  const std::optional<SeenFace> seen = LatestSeenFace();
  // The age runs from the end of the detection, not from the frame's capture. At exactly 5,000,000
  // ticks the face is already too old, and a fresh detection that found no face gives none as
  // well.
  if (!seen || now_() - seen->At >= kFaceFreshAge) return std::nullopt;
  return seen->Box;
}

std::optional<FaceSighting> FaceSensing::LatestLiveSighting() {
  const std::optional<SeenFace> seen = LatestSeenFace();
  if (!seen || !seen->Live) return std::nullopt;
  // There is no age limit here: the capture time goes along so that the caller can judge it.
  return FaceSighting{seen->Box, seen->CapturedTicks};
}

std::optional<SeenFace> FaceSensing::LatestSeenFace() {
  MutexLock hold(seenLock_);
  return seen_;
}

void FaceSensing::StopFollowing() {
  BoundedThread follow;
  {
    MutexLock hold(lock_);
    stopped_ = true;
    // Taken out under the lock but waited for outside it: the follow loop takes lock_ to read its
    // jobs, so waiting while holding it could block both sides.
    follow = std::move(followThread_);
  }
  // The loop ends within one period once asked.
  follow.StopAndWait(std::chrono::hours(1));
}

bool FaceSensing::StopSensor(std::chrono::steady_clock::duration wait) {
  BoundedThread sensor;
  {
    MutexLock hold(lock_);
    // Set in the same hold as the move, so no JobsChanged can start a new thread in the emptied
    // member.
    stopped_ = true;
    sensor = std::move(sensorThread_);
  }
  // A model load or detection under way is not cut short, as the token is read only between such
  // steps. A long one can therefore outlast the wait and give false.
  return sensor.StopAndWait(wait);
}

}  // namespace pelmorant
