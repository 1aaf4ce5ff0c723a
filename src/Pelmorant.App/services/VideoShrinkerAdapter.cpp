/*
 * Passes a shrink request on to the engine, adding the pool and clock held here; the caller awaits
 * the engine's task itself, with no extra coroutine in between.
 */
#include "Pelmorant.App/services/VideoShrinkerAdapter.h"

#include <utility>

#include "engine/edit/VideoShrinker.h"

namespace pelmorant {

Task<void> VideoShrinkerAdapter::ShrinkAsync(std::string source, std::string output, ShrinkOptions options,
                                             FractionProgress progress, std::stop_token cancellation) {
  return VideoShrinker::ShrinkAsync(std::move(source), std::move(output), std::move(options), std::move(progress),
                                    std::move(cancellation), pool_, clock_);
}

}  // namespace pelmorant
