#pragma once

#include <string_view>

namespace pelmorant {

// The code with which a guest asks to join a Markup Session.
struct JoinCode {
  // Exactly 6 characters, each one of "23456789ABCDEFGHJKMNPQRSTUVWXYZ" (the digits 2 to 9 and the
  // capital letters without I, L and O); lower case is invalid.
  static bool IsValid(std::string_view code);
};

}  // namespace pelmorant
