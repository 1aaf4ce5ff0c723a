#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pelmorant {

// The command that starts the program at login.
namespace StartupEntry {

// The program's path as one quoted argument of the autostart entry, then " --minimized".
std::string CommandFor(const std::filesystem::path& program);

// Why starting at login cannot work for this program, or none: the program always runs as its
// own executable here, so there is never a reason.
std::optional<std::string> UnavailableFor(const std::filesystem::path& program);

}  // namespace StartupEntry
}  // namespace pelmorant
