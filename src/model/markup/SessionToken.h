#pragma once

#include <string_view>

namespace pelmorant {

// The token with which a guest comes back into a Markup Session, issued by the relay: the session
// id (lower-case hexadecimal digits in groups of 8, 4, 4, 4 and 12 joined by hyphens), a full
// stop and 32 lower-case hexadecimal digits; 69 characters in all.
struct SessionToken {
  static bool IsValid(std::string_view token);
};

}  // namespace pelmorant
