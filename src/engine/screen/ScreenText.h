#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/core/Result.h"
#include "model/core/Task.h"

namespace pelmorant {

class IExecutor;

// Reads the text in a grabbed part of the screen, in the user's languages.
struct ScreenText {
  // The text of `bgra` (width x height pixels, blue, green, red, alpha, rows without gaps; extra
  // bytes are ignored), lines joined with "\n", read on `pool`; a refusal for an empty or
  // incomplete picture or when no language of the user's can be read. Recognition failures
  // fault the task.
  static Task<Result<std::string>> ReadAsync(IExecutor& pool, std::vector<std::uint8_t> bgra, std::int32_t width,
                                             std::int32_t height);

  // The blocking work of ReadAsync, on the caller's thread.
  static Result<std::string> Read(std::span<const std::uint8_t> bgra, std::int32_t width, std::int32_t height);

  // True when the picture is read at twice its size (the recogniser takes the doubled size).
  static bool ReadsDoubled(std::int32_t width, std::int32_t height);

  // The picture at twice its width and height, each pixel copied into a 2 x 2 square;
  // std::invalid_argument for a size that is not positive or pixels too few.
  static std::vector<std::uint8_t> Doubled(std::span<const std::uint8_t> bgra, std::int32_t width,
                                           std::int32_t height);
};

}  // namespace pelmorant
