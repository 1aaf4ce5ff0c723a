// The follow loop: while some pet follows the face or climbs on the user, a step every 33 ms
// moves each by its FaceFollow or PetClimb state; with none it idles until one comes.
#include <algorithm>
#include <limits>
#include <map>

#include "engine/faces/FaceSensing.h"
#include "model/core/ExceptionText.h"
#include "model/time/Ticks.h"
#include "model/timing/FrameClock.h"
#include "model/timing/FramePacing.h"
#include "platform/timing/WaitableTimer.h"

namespace pelmorant {
namespace {

// In 100-ns ticks: 33 ms between steps.
constexpr std::int64_t kFollowPeriod = 330'000;
// 0.1 s, the shortest time between two PetsFollowed calls within one run of the loop.
constexpr std::int64_t kPetsFollowedInterval = 1'000'000;

// A job that both follows and climbs counts as climbing only, so a pet has at most one kind of
// state.
bool HasJob(const FaceJobs& jobs, const std::string& id, bool climbing) {
  return std::any_of(jobs.begin(), jobs.end(), [&](const FaceJob& job) {
    return job.Id == id && (climbing ? job.Climbs : job.Follows && !job.Climbs);
  });
}

// Drops the states of pets that no longer have a job of this kind; the ids dropped.
template <typename State>
std::vector<std::string> Forget(std::map<std::string, State>& states, const FaceJobs& jobs, bool climbing) {
  std::vector<std::string> gone;
  std::erase_if(states, [&](const auto& entry) {
    if (HasJob(jobs, entry.first, climbing)) return false;
    gone.push_back(entry.first);
    return true;
  });
  return gone;
}

}  // namespace

// Each run is followed by a wait, whether it ended for lack of moving pets or failed, so a failure
// does not repeat in a tight loop. The stop callback sets the same event, so a stop request wakes
// the wait.
void FaceSensing::FollowThread(const std::stop_token& stop) {
  std::stop_callback wake(stop, [this] { followWake_.Set(); });
  while (!stop.stop_requested()) {
    try {
      FollowWhileMoving(stop);
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      Log("Following the face failed: " + DescribeException(error));
      {
        MutexLock hold(lock_);
        following_ = false;
      }
      // The exchange tells the host once while the flag stays set; later failures are only logged.
      if (!followFailureReported_.exchange(true)) {
        host_->FollowingFailed("Following the face failed: " + ExceptionMessage(error));
      }
    }
    followWake_.Wait();
  }
}

// The copy and following_ come from one hold of the lock, so the flag matches the job list it was
// read from; the stepping then works on the copy.
bool FaceSensing::TakeMovingJobs(FaceJobs& moving) {
  MutexLock hold(lock_);
  moving.clear();
  std::copy_if(jobs_->begin(), jobs_->end(), std::back_inserter(moving), [](const FaceJob& job) { return job.Moves(); });
  following_ = !moving.empty();
  return following_;
}

void FaceSensing::FollowWhileMoving(const std::stop_token& stop) {
  WaitableTimer timer;
  FrameClock clock(now_(), kFollowPeriod);
  std::map<std::string, FaceFollow> follows;
  std::map<std::string, PetClimb> climbs;
  // Starting from the latest shake keeps an earlier one from being acted on.
  std::int64_t shakeSeen = lastHeadShake_.load();
  std::int64_t previous = now_();
  // Far enough back that the first move reports at once; half the minimum keeps now - lastFollowed
  // from overflowing.
  std::int64_t lastFollowed = std::numeric_limits<std::int64_t>::min() / 2;
  FaceJobs moving;
  while (WaitForNextFrame(clock, now_, [&](std::int64_t ticks) { timer.Wait(ticks); }, stop)) {
    if (!TakeMovingJobs(moving)) {
      for (const auto& [id, state] : climbs) host_->StopWalking(id);
      return;
    }
    const std::int64_t now = now_();
    const std::optional<SeenFace> seen = LatestSeenFace();
    const std::optional<FaceBox> face =
        seen && now - seen->At < kFaceFreshAge ? seen->Box : std::optional<FaceBox>();
    const std::int64_t shake = lastHeadShake_.load();
    const bool shaken = shake != shakeSeen;
    shakeSeen = shake;
    const double elapsedMs = static_cast<double>(now - previous) / kTicksPerMillisecond;
    previous = now;

    // Old states go before the stepping below, so a pet that changed between following and
    // climbing starts its new kind with a fresh state.
    Forget(follows, moving, false);
    for (const std::string& id : Forget(climbs, moving, true)) host_->StopWalking(id);

    bool moved = false;
    for (const FaceJob& job : moving) {
      // The call stands left of ||, so every pet is stepped even after one has moved.
      moved = (job.Climbs ? Climb(job.Id, climbs[job.Id], face, shaken, now)
                          : Follow(job.Id, follows[job.Id], face, elapsedMs)) ||
              moved;
    }
    if (moved && now - lastFollowed >= kPetsFollowedInterval) {
      lastFollowed = now;
      host_->PetsFollowed();
    }
  }
}

bool FaceSensing::Follow(const std::string& id, FaceFollow& state, const std::optional<FaceBox>& face,
                         double elapsedMs) {
  return host_->StepPet(id, [&](const PetStepView& pet) -> std::optional<PointI> {
    // A release starts the state over before any step uses it.
    if (pet.Released) state = FaceFollow();
    if (pet.Held) return std::nullopt;
    return state.Step(pet.Rect, face, elapsedMs);
  });
}

bool FaceSensing::Climb(const std::string& id, PetClimb& state, const std::optional<FaceBox>& face, bool shaken,
                        std::int64_t now) {
  return host_->StepPet(id, [&](const PetStepView& pet) -> std::optional<PointI> {
    if (pet.Released) state.Reset();
    // Taken before the held check, so a command that comes while the pet is held is still passed
    // on to the state.
    if (pet.Command) state.Request(*pet.Command);
    if (pet.Held || !pet.Body || !pet.Feet) return std::nullopt;
    return state.Step(now, face, shaken, pet.Rect, *pet.Feet, *pet.Body);
  });
}

}  // namespace pelmorant
