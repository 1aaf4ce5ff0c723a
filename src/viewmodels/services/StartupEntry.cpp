/*
 * Builds the login command that RunKeyStartup both writes and compares exactly, so changing its
 * format makes entries written earlier count as pointing elsewhere.
 */
#include "viewmodels/services/StartupEntry.h"

#include "platform/autostart/AutostartEntry.h"

namespace pelmorant::StartupEntry {

std::string CommandFor(const std::filesystem::path& program) {
  return AutostartEntry::QuotedArgument(program.string()) + " --minimized";
}

std::optional<std::string> UnavailableFor(const std::filesystem::path&) { return std::nullopt; }

}  // namespace pelmorant::StartupEntry
