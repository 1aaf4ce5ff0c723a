#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pelmorant {

// The text tools' two small patterns, matched by hand (white space as TextChecks counts it).

// Where a sentence ends: a full stop, one or more spaces (U+0020), then a character that is
// neither a lower-case letter nor white space.
struct SentenceEnd {
  std::size_t Stop = 0;       // the byte offset of the full stop
  std::size_t NextStart = 0;  // the byte offset of the character after the spaces
};
// The first sentence end in the UTF-8 `text`, or none.
std::optional<SentenceEnd> FindSentenceEnd(std::string_view text);

// `text` with the bullet mark at the start of each line (after optional spaces or tabs, one
// of "*", "-" or "•" followed by at least one space or tab) replaced by `replacement`. Lines
// begin at the start and after each LF.
std::string ReplaceBulletMarks(std::string_view text, std::string_view replacement);

}  // namespace pelmorant
