#include "model/markup/SessionToken.h"

namespace pelmorant {
namespace {

// Where each character of a token is a separator rather than a digit.
constexpr std::string_view kForm = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx.xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

bool SessionToken::IsValid(std::string_view token) {
  if (token.size() != kForm.size()) return false;
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (kForm[i] == 'x' ? !IsLowerHex(token[i]) : token[i] != kForm[i]) return false;
  }
  return true;
}

}  // namespace pelmorant
