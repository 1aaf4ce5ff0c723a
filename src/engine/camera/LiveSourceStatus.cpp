#include "engine/camera/LiveSourceStatus.h"

#include "model/time/Ticks.h"

namespace pelmorant {

namespace {

constexpr std::int64_t kFreshAge = 500 * kTicksPerMillisecond;
constexpr std::int64_t kStartingLimit = 5 * kTicksPerSecond;

}  // namespace

std::string ToString(LiveSourceStatus status) {
  switch (status) {
    case LiveSourceStatus::Starting:
      return "Starting";
    case LiveSourceStatus::Ok:
      return "Ok";
    case LiveSourceStatus::Lost:
      return "Lost";
    case LiveSourceStatus::Failed:
      return "Failed";
  }
  return std::to_string(static_cast<int>(status));
}

LiveSourceStatus DecideLiveStatus(const LiveStatusInputs& inputs) {
  if (inputs.FailureSet) return LiveSourceStatus::Failed;
  if (inputs.FrameAge) {
    return *inputs.FrameAge <= kFreshAge ? LiveSourceStatus::Ok : LiveSourceStatus::Lost;
  }
  if (inputs.Current != LiveSourceStatus::Starting) return LiveSourceStatus::Lost;
  if (inputs.ChangeInProgress) return LiveSourceStatus::Starting;
  return inputs.SinceStarting >= kStartingLimit ? LiveSourceStatus::Lost : LiveSourceStatus::Starting;
}

std::optional<std::string> LiveStatusMessage(LiveSourceStatus next, LiveSourceStatus previous,
                                             const std::string& failure) {
  const bool wasStarting = previous == LiveSourceStatus::Starting;
  switch (next) {
    case LiveSourceStatus::Ok:
      if (wasStarting) return std::nullopt;
      return "Live Source is back.";
    case LiveSourceStatus::Lost:
      if (wasStarting) {
        return "Live Source lost: it started but sent no frame within " + std::to_string(kStartingLimit / kTicksPerSecond) +
               " s.";
      }
      return "Live Source lost: no frame for over " +
             std::to_string(kFreshAge / kTicksPerMillisecond) +
             " ms (unplugged or taken by another app?).";
    case LiveSourceStatus::Failed:
      return "Live Source failed: " + failure;
    case LiveSourceStatus::Starting:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace pelmorant
