#pragma once

#include <string>

namespace pelmorant {

// A modal error box titled "Pelmorant" with `text`, also written to standard error.
void ShowErrorBox(const std::string& text);

}  // namespace pelmorant
