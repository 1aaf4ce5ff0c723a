#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pelmorant {

// The files made when a picture is dragged out of the editor: root/drag-<19-digit UTC
// ticks>-<32 hexadecimal digits>/<name>.png, one folder a drag, so that their names sort in time
// order; old folders are removed.
class PhotoDragFile {
 public:
  // Removes one folder with everything in it; throws std::filesystem::filesystem_error.
  using FolderRemover = std::function<void(const std::filesystem::path& folder)>;

  // The private root for drag folders: "Drag" in the per-user runtime folder, which no other
  // user can create first or read.
  static std::filesystem::path DefaultRoot();

  // "<stem>-edited.png" for an opened file; else "<title>.png", or "Pelmorant photo.png" when
  // the title is missing or only white space. A "/" in the title becomes "_", so the name
  // stays one file name.
  static std::string NameFor(const std::optional<std::filesystem::path>& opened,
                             const std::optional<std::string>& title);

  // root/drag-<ticks>-<new random GUID digits>/name; the caller makes the folder.
  static std::filesystem::path NewPath(const std::filesystem::path& root, std::int64_t utcTicks,
                                       const std::string& name);

  // Removes the drag folders in root beyond the newest keep - 1, leaving out the one that holds
  // `current` and any folder not named like a drag folder. A folder that cannot be removed for
  // being in use, protected, read-only or failing to read or write is skipped; other failures
  // are thrown.
  static void Clean(const std::filesystem::path& root, std::int32_t keep, const std::filesystem::path& current,
                    const FolderRemover& remove = RemoveFolder);

  static void RemoveFolder(const std::filesystem::path& folder);
};

}  // namespace pelmorant
