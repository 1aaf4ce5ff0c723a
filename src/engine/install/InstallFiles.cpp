#include "engine/install/InstallFiles.h"

#include <cstddef>
#include <span>

#include "platform/core/FileWriter.h"

namespace pelmorant {

namespace fs = std::filesystem;

void WriteInstalledText(const fs::path& path, std::string_view text, fs::perms mode) {
  fs::create_directories(path.parent_path());
  FileWriter writer(path, FileSharing::Shared, mode);
  writer.SetMode(mode);
  writer.Write(std::as_bytes(std::span(text.data(), text.size())));
  writer.Close();
}

}  // namespace pelmorant
