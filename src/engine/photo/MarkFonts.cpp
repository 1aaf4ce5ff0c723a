/*
 * Translates a stored font family into an installed one through a small fixed table, noting where
 * just the bold face resembles the original.
 */
#include "engine/photo/MarkFonts.h"

#include <utility>

#include "platform/canvas/FontFamilies.h"

namespace pelmorant {

MarkFont MarkFontFor(std::string_view storedFamily) {
  // Metric-compatible or look-alike families from the font packages the program installs.
  static const std::pair<std::string_view, MarkFont> kFonts[] = {
      {"Segoe UI", {kUiFontFamily, false}},
      {"Arial", {"Liberation Sans", false}},
      {"Times New Roman", {"Liberation Serif", false}},
      {"Calibri", {"Carlito", false}},
      {"Consolas", {"DejaVu Sans Mono", false}},
      {"Georgia", {"DejaVu Serif", false}},
      {"Comic Sans MS", {"Comic Neue", false}},
      {"Impact", {"DejaVu Sans Condensed", true}},
  };
  for (const auto& [stored, font] : kFonts) {
    // The comparison is exact, case included: "Arial" gives Liberation Sans, while "arial" misses
    // the table and comes back unchanged.
    if (stored == storedFamily) return font;
  }
  return {std::string(storedFamily), false};
}

}  // namespace pelmorant
