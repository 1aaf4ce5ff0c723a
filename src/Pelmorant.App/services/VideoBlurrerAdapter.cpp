/*
 * Hands a blur request to the engine together with the pool and clock held here, and returns the
 * engine's own task, so progress and failures pass through unchanged.
 */
#include "Pelmorant.App/services/VideoBlurrerAdapter.h"

#include <utility>

#include "engine/edit/VideoBlurrer.h"

namespace pelmorant {

Task<void> VideoBlurrerAdapter::BlurAsync(std::string source, std::string target, PixelRect area,
                                          FractionProgress progress, std::stop_token cancellation) {
  return VideoBlurrer::BlurAsync(std::move(source), std::move(target), area, std::move(progress),
                                 std::move(cancellation), pool_, clock_);
}

}  // namespace pelmorant
