#pragma once

#include <cstddef>
#include <string_view>

namespace pelmorant {

// True when the UTF-8 text is empty or holds only white space (ASCII and Unicode spaces,
// line and paragraph separators).
bool IsBlank(std::string_view text);

// The byte length of the white-space character (as IsBlank counts it) that `text` starts with,
// or 0 when it starts with none.
std::size_t LeadingWhiteSpaceLength(std::string_view text);

// The text without the white space (as IsBlank counts it) at its start and end.
std::string_view TrimWhiteSpace(std::string_view text);

// True when `part` occurs in `text`, comparing bytes ordinally with ASCII letters folded to
// one case.
bool ContainsIgnoringCase(std::string_view text, std::string_view part);

}  // namespace pelmorant
