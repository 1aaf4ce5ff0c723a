#include "viewmodels/photo/PhotoFileSave.h"

#include <cerrno>
#include <set>

#include "model/photo/PhotoSaveName.h"
#include "platform/core/FileWriter.h"
#include "platform/core/PlatformError.h"
#include "platform/core/SecureRandom.h"
#include "platform/files/Files.h"

namespace pelmorant {

namespace fs = std::filesystem;

bool PhotoNameTaken(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  return fs::exists(status);
}

fs::path FirstFreeNumbered(const fs::path& path, const std::function<bool(const fs::path&)>& taken) {
  for (const fs::path& candidate :
       PhotoSaveName::Numbered(path.parent_path(), path.stem().string(), path.extension().string())) {
    if (!taken(candidate)) return candidate;
  }
  return {};  // The candidates never end.
}

fs::path SaveNewPhotoFile(const fs::path& folder, std::span<const std::uint8_t> bytes,
                          const std::function<fs::path(const std::function<bool(const fs::path&)>& taken)>& choose) {
  fs::create_directories(folder);
  const fs::path part = folder / ("." + NewGuid().ToDigits() + ".part");
  // A failed write removes its own file; a name taken already is someone else's and stays.
  WriteNewFile(part, std::as_bytes(bytes));
  fs::path target;
  try {
    // Names found taken only at the move, so that the next choice passes them by.
    std::set<fs::path> lost;
    const auto taken = [&lost](const fs::path& path) { return lost.contains(path) || PhotoNameTaken(path); };
    for (bool moved = false; !moved;) {
      target = choose(taken);
      try {
        MoveNoReplace(part, target);
        moved = true;
      } catch (const PlatformError& error) {
        if (error.Code() != EEXIST) throw;
        lost.insert(target);
      }
    }
  } catch (...) {
    std::error_code ignored;
    fs::remove(part, ignored);
    throw;
  }
  SyncFolder(folder);
  return target;
}

}  // namespace pelmorant
