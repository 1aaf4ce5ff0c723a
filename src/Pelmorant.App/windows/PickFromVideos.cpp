#include "Pelmorant.App/windows/PickFromVideos.h"

#include "Pelmorant.App/controls/FilePicker.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

Task<std::optional<std::filesystem::path>> PickFromVideosAsync(QQuickWindow& window,
                                                               const std::shared_ptr<MainViewModel>& viewModel,
                                                               std::vector<std::string> fileTypes) {
  FilePicker picker(std::shared_ptr<Dispatcher>(viewModel, &viewModel->Ui()));
  Task<std::optional<std::filesystem::path>> picking =
      picker.PickFileAsync(window, PickerLocation::VideosLibrary, std::move(fileTypes));
  co_return co_await std::move(picking);
}

}  // namespace pelmorant
