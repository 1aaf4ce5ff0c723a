#include "engine/camera/SwitchAnswer.h"

namespace pelmorant {

Result<> DescribeSwitchAnswer(SwitchRequestResult answer, LiveSourceStatus status,
                              const std::optional<std::string>& liveFailure) {
  switch (answer) {
    case SwitchRequestResult::Accepted:
    case SwitchRequestResult::AlreadyThere:
      return Result<>::Success();
    case SwitchRequestResult::LiveSourceUnavailable:
      return Result<>::Fail("The Live Source is unavailable (" + liveFailure.value_or(ToString(status)) +
                            "); staying on the Clip.");
    case SwitchRequestResult::NoClipReady:
      break;
  }
  return Result<>::Fail("No playable Clip is selected.");
}

}  // namespace pelmorant
