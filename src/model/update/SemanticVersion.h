#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmorant {

// A semantic version "MAJOR.MINOR.PATCH", optionally with "-" and pre-release identifiers and
// "+" and build metadata, ordered by semantic-version precedence (build metadata is ignored).
struct SemanticVersion {
  std::uint64_t Major = 0;
  std::uint64_t Minor = 0;
  std::uint64_t Patch = 0;
  std::vector<std::string> PreRelease;

  // None when `text` is not a semantic version.
  static std::optional<SemanticVersion> Parse(std::string_view text);

  // "1.2.3" or "1.2.3-rc.1".
  std::string Text() const;

  friend std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
  friend bool operator==(const SemanticVersion& a, const SemanticVersion& b) { return (a <=> b) == 0; }
};

}  // namespace pelmorant
