// The face sensor thread: one pass per offered frame, the models loaded on the first; a failure
// stops face sensing for the rest of the run.
#include <algorithm>

#include "engine/faces/FaceSensing.h"
#include "model/core/ExceptionText.h"
#include "model/time/Ticks.h"

namespace pelmorant {
namespace {

// In 100-ns ticks, so 250 ms. With detections 100 ms apart, those at 100 and 200 ms after a
// landmark run are skipped and the one at 300 ms runs again.
constexpr std::int64_t kLandmarkInterval = 2'500'000;

double Milliseconds(std::int64_t ticks) { return static_cast<double>(ticks) / kTicksPerMillisecond; }

}  // namespace

void FaceSensing::SenseFaces(const std::stop_token& stop) {
  // Linux keeps 15 bytes of a thread's name; the log keeps the whole.
  Log("Started the thread \"" + CurrentThreadName() + "\".");
  // Wait does not look at the token, so without this callback a stop would leave the thread asleep
  // until the next frame.
  std::stop_callback wake(stop, [this] { handoff_.Wake(); });
  while (!stop.stop_requested()) {
    const std::optional<FaceFrameHandoff::Frame> frame = handoff_.Wait();
    if (!frame || stop.stop_requested()) break;
    Sense(*frame, stop);
    // Reached after a failed pass too, because Sense catches everything. It must come after Sense,
    // whose frame is a view into the buffer that the tick may then overwrite.
    handoff_.Done();
  }
  sensor_.reset();
}

void FaceSensing::Sense(const FaceFrameHandoff::Frame& frame, const std::stop_token& stop) {
  // After a failure a later frame ends here, so a load that failed is not tried again.
  if (!Available()) return;
  try {
    if (!sensor_) {
      std::filesystem::path faceModels;
      std::optional<std::filesystem::path> runtime;
      {
        // The folders are copied so that the slow load runs without lock_, which the overlays need
        // for JobsChanged.
        MutexLock hold(lock_);
        faceModels = faceModels_;
        runtime = runtime_;
      }
      sensor_ = loadSensor_(faceModels, runtime);
    }
    if (stop.stop_requested()) return;
    // The temporary pointer lives until Detect returns, so the pass keeps one set of jobs even
    // when JobsChanged replaces it meanwhile.
    Detect(frame, *Jobs());
  } catch (...) {
    FailSensing(std::current_exception());
  }
}

void FaceSensing::Detect(const FaceFrameHandoff::Frame& frame, const FaceJobs& jobs) {
  const std::optional<FaceBox> box = sensor_->Detect(frame.Picture);
  const std::int64_t now = now_();
  {
    MutexLock hold(seenLock_);
    // Published without a face as well, so LatestFace gives none at once instead of showing the
    // old place until it ages.
    seen_ = SeenFace{box, now, frame.CapturedTicks, frame.Live};
  }

  if (std::any_of(jobs.begin(), jobs.end(), [](const FaceJob& job) { return job.Climbs; })) {
    std::optional<double> yaw;
    if (box && sensor_->FivePoints(five_)) yaw = HeadShake::Yaw(five_);
    if (headShake_.Sample(Milliseconds(now), yaw)) lastHeadShake_.store(now);
  }

  if (std::none_of(jobs.begin(), jobs.end(), [](const FaceJob& job) { return job.Reacts; })) return;
  std::optional<FaceMeasurement> measurement;
  if (box) {
    // Returns before the sampling below, so a skipped frame is not taken for one without a face.
    if (landmarksRan_ && now - lastLandmarks_ < kLandmarkInterval) return;
    landmarksRan_ = true;
    // Set before the attempt, so landmarks that fail also wait out the interval.
    lastLandmarks_ = now;
    if (sensor_->Landmarks(frame.Picture, landmarks_)) measurement = FaceReactions::TryMeasure(landmarks_);
  }
  for (const FaceCue cue : reactions_.Sample(Milliseconds(now), measurement)) {
    for (const FaceJob& job : jobs) {
      if (!job.Reacts) continue;
      const auto action = job.Reactions->find(cue);
      if (action != job.Reactions->end()) host_->PlayPet(job.Id, action->second);
    }
  }
}

void FaceSensing::FailSensing(const std::exception_ptr& error) {
  const std::string text = "Face sensing stopped: " + ExceptionMessage(error);
  {
    MutexLock hold(lock_);
    unavailable_ = text;
    modelsMissing_ = false;
  }
  handoff_.SetWanted(false);
  Log("Face sensing stopped: " + DescribeException(error));
  // Called with lock_ released: the host makes the jobs again, which comes back into JobsChanged
  // and takes that lock.
  host_->SensingStopped(text);
}

}  // namespace pelmorant
