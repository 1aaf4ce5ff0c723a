/*
 * Cuts a text in two at its first sentence end, leaving out whatever lies between Stop and
 * NextStart.
 */
#include "model/rewrite/Explanation.h"

#include "model/text/TextPatterns.h"

namespace pelmorant {

std::pair<std::string, std::string> Explanation::Split(std::string_view text) {
  const auto end = FindSentenceEnd(text);
  if (!end) return {std::string(text), std::string()};
  return {std::string(text.substr(0, end->Stop + 1)), std::string(text.substr(end->NextStart))};
}

}  // namespace pelmorant
