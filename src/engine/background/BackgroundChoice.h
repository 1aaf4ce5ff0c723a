#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "model/background/BackgroundMode.h"
#include "model/core/Executor.h"
#include "model/core/Result.h"
#include "model/core/Task.h"

namespace pelmorant {

class BackgroundEffect;

// Applying a background mode the user chose to the effect.
namespace BackgroundChoice {

// Loads the picture for Image, sets the effect's mode and, with `waitForModel`, waits for the
// segmenter's loading. Runs on `pool` and completes there. Refusals: "Unknown background effect
// <n>.", "Choose a background picture first." and the picture's loading failure; a failed
// loading of the model is thrown.
Task<Result<>> ApplyAsync(std::shared_ptr<BackgroundEffect> effect, BackgroundMode mode,
                          std::optional<std::filesystem::path> picturePath, bool waitForModel, IExecutor& pool);

}  // namespace BackgroundChoice
}  // namespace pelmorant
