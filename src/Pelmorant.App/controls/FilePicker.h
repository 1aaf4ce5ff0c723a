#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/core/Executor.h"
#include "model/core/Task.h"

class QQuickWindow;

namespace pelmorant {

// Where a picker starts, numbered as the desktop's picker locations are.
enum class PickerLocation : std::int32_t {
  DocumentsLibrary = 0,
  ComputerFolder = 1,
  Desktop = 2,
  PicturesLibrary = 6,
  VideosLibrary = 7,
};

// The desktop's pickers for files and folders on behalf of a window (FilePickerDialog.qml):
// its own dialog where its platform theme or xdg-desktop-portal offers one, else Qt's. Cancelling
// gives none or an empty list. On the UI thread; each picker completes there.
class FilePicker {
 public:
  explicit FilePicker(std::shared_ptr<Dispatcher> ui);

  // The folder a location stands for: the user's folders of that kind; the computer is the home.
  static std::filesystem::path FolderOf(PickerLocation location);
  // The one name filter of file types such as ".mp4": "Files (*.mp4 *.mov)"; "Files (*)" for none.
  static std::string NameFilter(const std::vector<std::string>& fileTypes);

  Task<std::optional<std::filesystem::path>> PickFileAsync(QQuickWindow& window, PickerLocation startLocation,
                                                           std::vector<std::string> fileTypes);
  Task<std::optional<std::filesystem::path>> PickFolderAsync(QQuickWindow& window, PickerLocation startLocation);
  // Makes the suggested folder first when it is missing.
  Task<std::vector<std::filesystem::path>> PickFilesAsync(QQuickWindow& window,
                                                          std::optional<std::filesystem::path> suggestedFolder,
                                                          std::vector<std::string> fileTypes, bool multiple);

 private:
  // Runs one picker and gives the chosen paths.
  Task<std::vector<std::filesystem::path>> PickAsync(QQuickWindow& window, bool folder, bool multiple,
                                                     std::filesystem::path startFolder,
                                                     std::vector<std::string> fileTypes);

  const std::shared_ptr<Dispatcher> ui_;
};

}  // namespace pelmorant
