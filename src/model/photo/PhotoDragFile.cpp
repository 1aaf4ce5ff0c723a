/*
 * Names the PNG files used for dragging a photo out and clears away older ones. NewPath gives each
 * drag a folder of its own whose name begins with the time, and Clean relies on that to tell new
 * folders from old. NewPath only builds the path and creates nothing on disk.
 */
#include "model/photo/PhotoDragFile.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "model/data/NamePatterns.h"
#include "model/text/TextChecks.h"
#include "platform/core/RuntimeFolder.h"
#include "platform/core/SecureRandom.h"

namespace pelmorant {
namespace {

// Failures that leave a drag folder for a later clean-up rather than failing it.
bool LeavesFolderBehind(const std::error_code& error) {
  for (const std::errc skipped :
       {std::errc::permission_denied, std::errc::operation_not_permitted, std::errc::device_or_resource_busy,
        std::errc::io_error, std::errc::read_only_file_system, std::errc::directory_not_empty}) {
    if (error == skipped) return true;
  }
  return false;
}

}  // namespace

std::filesystem::path PhotoDragFile::DefaultRoot() { return RuntimeFolder::Default() / "Drag"; }

std::string PhotoDragFile::NameFor(const std::optional<std::filesystem::path>& opened,
                                   const std::optional<std::string>& title) {
  // An opened file takes precedence over the title. Only the last extension is dropped: "a.b.jpg"
  // becomes "a.b-edited.png".
  if (opened) return opened->stem().string() + "-edited.png";
  if (!title || TrimWhiteSpace(*title).empty()) return "Pelmorant photo.png";
  std::string name = *title;
  // A slash would split the name into folders, so "1/2" becomes "1_2.png".
  std::replace(name.begin(), name.end(), '/', '_');
  std::replace(name.begin(), name.end(), '\0', '_');
  return name + ".png";
}

std::filesystem::path PhotoDragFile::NewPath(const std::filesystem::path& root, std::int64_t utcTicks,
                                             const std::string& name) {
  // Padding to 19 digits, the most a 64-bit count can have, makes text order match time order. The
  // identifier keeps apart drags with equal ticks.
  return root / fmt::format("drag-{:019}-{}", utcTicks, NewGuid().ToDigits()) / name;
}

void PhotoDragFile::Clean(const std::filesystem::path& root, std::int32_t keep, const std::filesystem::path& current,
                          const FolderRemover& remove) {
  if (!std::filesystem::exists(root)) return;
  std::vector<std::string> folders;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    // The current drag's folder is left out here and counted as one of those kept further down.
    if (!entry.is_directory() || !DragFolder::IsMatch(name) || entry.path() == current.parent_path()) continue;
    folders.push_back(name);
  }
  // Descending names put the newest folders first.
  std::sort(folders.begin(), folders.end(), std::greater<>());
  // With keep at 3 the two newest others stay beside the current one; at 1 or less all the others
  // go.
  const std::size_t kept = keep > 1 ? static_cast<std::size_t>(keep - 1) : 0;
  for (std::size_t i = kept; i < folders.size(); ++i) {
    try {
      remove(root / folders[i]);
    } catch (const std::filesystem::filesystem_error& error) {
      // A folder that cannot be removed for one of the listed reasons is passed over and the loop
      // goes on; any other error ends the clean-up.
      if (!LeavesFolderBehind(error.code())) throw;
    }
  }
}

void PhotoDragFile::RemoveFolder(const std::filesystem::path& folder) { std::filesystem::remove_all(folder); }

}  // namespace pelmorant
