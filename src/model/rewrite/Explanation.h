#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace pelmorant {

// Splits a note into its first sentence and the rest.
struct Explanation {
  // The first sentence with its full stop, and the rest after the spaces that follow it; the
  // whole text and nothing when no sentence ends before another begins.
  static std::pair<std::string, std::string> Split(std::string_view text);
};

}  // namespace pelmorant
