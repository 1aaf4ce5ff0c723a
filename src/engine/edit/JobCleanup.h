#pragma once

#include <exception>
#include <filesystem>

#include "model/core/Executor.h"
#include "model/core/Task.h"
#include "model/time/Clock.h"

namespace pelmorant {

// Ends a failed or cancelled media job: deletes its output with EditEngine::TryDeleteAsync on
// `clock` (continuing on `resumeOn`), then rethrows `failure` unchanged.
Task<void> DeleteOutputAndRethrow(std::exception_ptr failure, std::filesystem::path output, IClock& clock,
                                  IExecutor& resumeOn);

}  // namespace pelmorant
