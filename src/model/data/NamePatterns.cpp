#include "model/data/NamePatterns.h"

#include <algorithm>

namespace pelmorant {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLowerHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }
bool IsHex(char c) { return IsLowerHex(c) || (c >= 'A' && c <= 'F'); }
bool IsFolderNameStart(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
}
bool IsFolderNameChar(char c) { return IsFolderNameStart(c) || c == '.'; }

template <typename Test>
bool All(std::string_view text, Test test) {
  return std::all_of(text.begin(), text.end(), test);
}

}  // namespace

bool FolderName::IsMatch(std::string_view text) {
  return !text.empty() && IsFolderNameStart(text.front()) && All(text.substr(1), IsFolderNameChar);
}

bool Sha256Hex::IsMatch(std::string_view text) { return text.size() == 64 && All(text, IsHex); }

bool DragFolder::IsMatch(std::string_view text) {
  constexpr std::string_view kPrefix = "drag-";
  return text.size() == 57 && text.starts_with(kPrefix) && All(text.substr(5, 19), IsDigit) && text[24] == '-' &&
         All(text.substr(25), IsLowerHex);
}

}  // namespace pelmorant
