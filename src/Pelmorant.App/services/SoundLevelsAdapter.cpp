/*
 * Runs the blocking sound-level probe on the pool and turns its Result into a task that yields the
 * levels or throws.
 */
#include "Pelmorant.App/services/SoundLevelsAdapter.h"

#include "engine/audio/ScreenRecordingProbe.h"
#include "model/core/Cancellation.h"
#include "model/core/InvalidDataError.h"

namespace pelmorant {

Task<std::vector<float>> SoundLevelsAdapter::LevelsAsync(std::string path, TimeSpan step,
                                                         std::stop_token cancellation) {
  co_await ResumeOn(pool_);
  // The request may have come while the work was queued, so it is checked before the probe starts.
  ThrowIfCancellationRequested(cancellation);
  Result<std::vector<float>> levels = ScreenRecordingProbe::SoundLevels(path, step, cancellation);
  if (!levels.Ok()) throw InvalidDataError(*levels.Error());
  co_return std::move(levels).Value();
}

}  // namespace pelmorant
