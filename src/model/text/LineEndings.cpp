#include "model/text/LineEndings.h"

#include <array>

namespace pelmorant {
namespace {

// The line endings beyond ASCII: U+0085, U+2028 and U+2029.
constexpr std::array<std::string_view, 3> kWideLineEndings = {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};

}  // namespace

std::string LineEndingsToLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::size_t ending = 0;
    if (text.starts_with("\r\n")) {
      ending = 2;
    } else if (text.front() == '\r' || text.front() == '\n' || text.front() == '\f') {
      ending = 1;
    } else {
      for (const auto wide : kWideLineEndings) {
        if (text.starts_with(wide)) ending = wide.size();
      }
    }
    if (ending == 0) {
      out += text.front();
      text.remove_prefix(1);
    } else {
      out += '\n';
      text.remove_prefix(ending);
    }
  }
  return out;
}

}  // namespace pelmorant
