#pragma once

#include <string>
#include <string_view>

namespace pelmorant {

// The installed font that draws a mark's stored font family, and whether that font stands for
// the stored one only in its bold face.
struct MarkFont {
  std::string Family;
  bool AlwaysBold = false;
};

// Maps the stored family names of marks to fonts installed with the program; any other name is
// asked for as it is.
MarkFont MarkFontFor(std::string_view storedFamily);

}  // namespace pelmorant
