#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/core/Task.h"

class QQuickWindow;

namespace pelmorant {

class MainViewModel;

// The videos the camera tabs and the video editor open from the Videos folder, in the pickers'
// order.
std::vector<std::string> VideoFileTypes();

// One file of `fileTypes` (in the picker's order) that the user picks, the picker starting in the
// Videos folder, as every picker of the camera tabs does; none when cancelled.
Task<std::optional<std::filesystem::path>> PickFromVideosAsync(QQuickWindow& window,
                                                               const std::shared_ptr<MainViewModel>& viewModel,
                                                               std::vector<std::string> fileTypes);

}  // namespace pelmorant
