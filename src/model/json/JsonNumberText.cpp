#include "model/json/JsonNumberText.h"

#include <algorithm>
#include <charconv>

namespace pelmorant {
namespace {

// Writes into buffers on the stack: numbers are written by the thousand, so no allocation per
// number. `plainFrom` and `plainBelow` are 1E-4 and 1E+15 (1E+7 for a single) in the type: a value
// between them has a shortest form of exponent -4 up to 14 (6), whose plain layout is exactly the
// shortest fixed form; the others are laid out from the shortest scientific form.
template <typename Float>
void Layout(std::string& out, Float value, Float plainFrom, Float plainBelow) {
  const Float size = value < 0 ? -value : value;
  if (size == 0 || (size >= plainFrom && size < plainBelow)) {
    char plain[48];
    out.append(plain, std::to_chars(plain, plain + sizeof plain, value, std::chars_format::fixed).ptr);
    return;
  }
  char scientific[32];  // "-d.ddde+XXX"
  const char* const begin = scientific;
  const char* const end =
      std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific).ptr;
  const char* const e = std::find(begin, end, 'e');
  out.append(begin, e);
  out += 'E';
  out += e[1];                  // the exponent's sign
  if (end - e < 4) out += '0';  // at least two digits
  out.append(e + 2, end);
}

}  // namespace

void AppendJsonNumber(std::string& out, double value) { Layout(out, value, 1e-4, 1e15); }
void AppendJsonNumber(std::string& out, float value) { Layout(out, value, 1e-4f, 1e7f); }

}  // namespace pelmorant
