#pragma once

#include <string>
#include <string_view>

namespace pelmorant {

// The UTF-8 `text` with every line ending (CR LF, CR, LF, U+0085, form feed, U+2028, U+2029)
// replaced by LF.
std::string LineEndingsToLf(std::string_view text);

}  // namespace pelmorant
