/*
 * Checks a code by its length first, then looks each character up in one fixed alphabet, so an
 * empty code fails.
 */
#include "model/markup/JoinCode.h"

#include <algorithm>

namespace pelmorant {
namespace {

constexpr std::string_view kAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
constexpr std::size_t kLength = 6;

}  // namespace

bool JoinCode::IsValid(std::string_view code) {
  return code.size() == kLength &&
         std::all_of(code.begin(), code.end(), [](char c) { return kAlphabet.find(c) != std::string_view::npos; });
}

}  // namespace pelmorant
