#pragma once

#include <string>
#include <string_view>

namespace pelmorant {

// The text of a stored document as valid UTF-8. The bytes are UTF-8 unless they begin with a
// byte-order mark, which selects UTF-8, UTF-16 or UTF-32 (either byte order) and is dropped.
// Nothing fails: each sequence that is not valid in its encoding becomes U+FFFD.
std::string DecodeDocumentText(std::string_view bytes);

// UTF-8 bytes as valid UTF-8: each sequence that is not valid becomes U+FFFD.
std::string ValidUtf8(std::string_view bytes);

}  // namespace pelmorant
