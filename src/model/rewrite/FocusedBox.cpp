/*
 * Compares the field's value after trimming; while that value is unknown both answers are false,
 * so unknown never counts as empty.
 */
#include "model/rewrite/FocusedBox.h"

#include "model/text/LineEndings.h"
#include "model/text/TextChecks.h"

namespace pelmorant {

bool FocusedBox::IsEmpty() const { return Value && IsBlank(*Value); }

bool FocusedBox::Holds(std::string_view text) const {
  return Value && TrimWhiteSpace(LineEndingsToLf(*Value)) == TrimWhiteSpace(LineEndingsToLf(text));
}

}  // namespace pelmorant
