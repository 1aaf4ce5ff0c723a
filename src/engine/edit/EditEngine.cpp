/*
 * Static helpers that need no engine: one hands a file's deletion to the retry loop, the other
 * computes an end trim.
 */
#include "engine/edit/EditEngine.h"

#include <algorithm>

#include "engine/edit/FileDeletion.h"
#include "model/edit/TimeSums.h"
#include "platform/files/Files.h"

namespace pelmorant {

Task<void> EditEngine::TryDeleteAsync(std::filesystem::path path, IClock& clock, IExecutor& resumeOn) {
  return FileDeletion::DeleteWithRetries([path = std::move(path)] { DeleteFileIfPresent(path); }, clock, resumeOn);
}

TimeSpan EditEngine::TrimFromEnd(TimeSpan originalDuration, const Segment& segment) {
  // The sum saturates, so a huge InPoint or Length gives zero and not an overflow.
  return std::max(TimeSpan::zero(), originalDuration - SaturatingTimeSum(segment.InPoint, segment.Length));
}

}  // namespace pelmorant
