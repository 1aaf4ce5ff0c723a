#include "model/text/Spaces.h"

#include "model/text/TextChecks.h"

namespace pelmorant {

std::string Spaces::Replace(std::string_view text, std::string_view replacement) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::size_t space = LeadingWhiteSpaceLength(text);
    if (space == 0) {
      out += text.front();
      text.remove_prefix(1);
      continue;
    }
    while (space > 0) {
      text.remove_prefix(space);
      space = LeadingWhiteSpaceLength(text);
    }
    out += replacement;
  }
  return out;
}

}  // namespace pelmorant
