#pragma once

#include <string>
#include <string_view>

namespace pelmorant {

// Letter case as the program compares texts "ignoring case": Unicode simple case folding, the
// same in every locale (ICU's default folding, one code point for one).

// The UTF-8 `text` with every character case-folded; an invalid sequence becomes U+FFFD.
std::string FoldCase(std::string_view text);

// True when both texts are equal after FoldCase.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// The UTF-8 `text` with every character upper-cased (Unicode simple mapping, the same in every
// locale); an invalid sequence becomes U+FFFD.
std::string UpperCase(std::string_view text);

// The UTF-8 `text` with its first character upper-cased (Unicode simple mapping, the same in
// every locale) and the rest unchanged; an empty text, or one that starts with an invalid
// sequence, comes back as it is.
std::string UpperCaseFirst(std::string_view text);

// True when the character's Unicode general category is Ll (a lower-case letter).
bool IsLowercaseLetter(char32_t c);

}  // namespace pelmorant
