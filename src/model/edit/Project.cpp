/*
 * Reduces a proposed project name to its trimmed text and returns exactly one of name or message.
 */
#include "model/edit/Project.h"

#include "model/text/TextChecks.h"

namespace pelmorant {

Project::NameCheck Project::CheckName(std::string_view name) {
  const std::string_view trimmed = TrimWhiteSpace(name);
  if (trimmed.empty()) return {std::nullopt, "A Project needs a name."};
  return {std::string(trimmed), std::nullopt};
}

}  // namespace pelmorant
