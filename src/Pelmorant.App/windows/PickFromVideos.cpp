/*
 * Opens a file picker at the Videos library for the given file types and returns the user's choice
 * as a task.
 */
#include "Pelmorant.App/windows/PickFromVideos.h"

#include "Pelmorant.App/controls/FilePicker.h"
#include "Pelmorant.App/controls/HandlerWork.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

std::vector<std::string> VideoFileTypes() { return {".mp4", ".mov", ".m4v", ".wmv", ".avi", ".mkv"}; }

Task<std::optional<std::filesystem::path>> PickFromVideosAsync(QQuickWindow& window,
                                                               const std::shared_ptr<MainViewModel>& viewModel,
                                                               std::vector<std::string> fileTypes) {
  FilePicker picker(UiOf(viewModel));
  Task<std::optional<std::filesystem::path>> picking =
      picker.PickFileAsync(window, PickerLocation::VideosLibrary, std::move(fileTypes));
  // Awaited here rather than returned as it is, so that the local picker lives until the pick is
  // over.
  co_return co_await std::move(picking);
}

}  // namespace pelmorant
