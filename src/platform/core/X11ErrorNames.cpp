/*
 * Turns an X error code into text by using it as the index of a table; zero and codes from 18 up
 * fall back to the number, so 130 gives "X11 error 130".
 */
#include "platform/core/X11ErrorNames.h"

#include <array>

namespace pelmorant {

std::string X11ErrorName(std::uint8_t code) {
  static constexpr std::array<const char*, 18> kNames = {
      "",          "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",
      "BadCursor", "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
      "BadColor",  "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation"};
  if (code > 0 && code < kNames.size()) return kNames[code];
  return "X11 error " + std::to_string(code);
}

}  // namespace pelmorant
