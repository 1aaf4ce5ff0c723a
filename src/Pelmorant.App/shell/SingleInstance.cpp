#include "Pelmorant.App/shell/SingleInstance.h"

#include <thread>

#include "platform/core/NamedEvent.h"

namespace pelmorant {

std::optional<ExistenceMarker> SingleInstance::Take(const std::filesystem::path& runtimeFolder,
                                                    const std::string& instanceName) {
  std::optional<ExistenceMarker> marker = ExistenceMarker::TryCreate(runtimeFolder, MarkerName(instanceName).c_str());
  if (marker) return marker;
  // The first run takes the marker before it listens: give it a moment to start.
  constexpr auto kStep = std::chrono::milliseconds(50);
  for (auto waited = std::chrono::milliseconds(0); waited < kShowRetryTime; waited += kStep) {
    if (NamedEvent::Set(runtimeFolder, ShowEventName(instanceName))) break;
    std::this_thread::sleep_for(kStep);
  }
  return std::nullopt;
}

}  // namespace pelmorant
