#pragma once

#include <optional>
#include <string>

#include "engine/camera/LiveSourceStatus.h"
#include "engine/clips/BaseSourceSwitch.h"
#include "model/core/Result.h"

namespace pelmorant {

// The engine's answer to a switch request: success when the fade starts or the switch is
// already there, else why not (naming the Live Source's failure, or its status when it has none).
Result<> DescribeSwitchAnswer(SwitchRequestResult answer, LiveSourceStatus status,
                              const std::optional<std::string>& liveFailure);

}  // namespace pelmorant
