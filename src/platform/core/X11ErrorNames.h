#pragma once

#include <cstdint>
#include <string>

namespace pelmorant {

// The core X protocol's name of an error code, as X11 reports it ("BadWindow"), else
// "X11 error " + the code.
std::string X11ErrorName(std::uint8_t code);

}  // namespace pelmorant
