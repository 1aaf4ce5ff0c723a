#include "platform/core/RuntimeFolder.h"

#include <unistd.h>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/core/PrivateFolder.h"

namespace pelmorant {

std::filesystem::path RuntimeFolder::Resolve(const std::optional<std::string>& xdgRuntimeDir,
                                             const std::filesystem::path& fallbackRoot, uid_t uid) {
  std::filesystem::path folder;
  if (xdgRuntimeDir && !xdgRuntimeDir->empty()) {
    folder = std::filesystem::path(*xdgRuntimeDir) / "pelmorant";
  } else {
    folder = fallbackRoot / fmt::format("pelmorant-{}", uid);
  }
  EnsurePrivateFolder(folder, uid);
  return folder;
}

std::filesystem::path RuntimeFolder::Default() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  return Resolve(xdg ? std::optional<std::string>(xdg) : std::nullopt, "/tmp", getuid());
}

std::uint32_t Session::CurrentId() { return static_cast<std::uint32_t>(getuid()); }

}  // namespace pelmorant
