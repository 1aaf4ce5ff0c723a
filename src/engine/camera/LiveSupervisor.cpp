#include "engine/camera/LiveSupervisor.h"

namespace pelmorant {

std::optional<LiveSupervisor::Change> LiveSupervisor::Update(std::optional<std::int64_t> frameAge, std::int64_t now) {
  return Report(DecideLiveStatus(LiveStatusInputs{
                    .Current = status_,
                    .FailureSet = failure_.has_value(),
                    .FrameAge = frameAge,
                    .ChangeInProgress = changeInProgress_,
                    .SinceStarting = now - startingSince_,
                }),
                now);
}

std::optional<LiveSupervisor::Change> LiveSupervisor::Report(LiveSourceStatus next, std::int64_t now) {
  if (next == status_) return std::nullopt;
  const LiveSourceStatus previous = status_;
  status_ = next;
  if (next == LiveSourceStatus::Starting) startingSince_ = now;
  return Change{next, LiveStatusMessage(next, previous, failure_.value_or(""))};
}

}  // namespace pelmorant
