#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "model/photo/PhotoAi.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {

// The photo AI service as the photo editor uses it: a tool's model downloads only once the "ai"
// add-on (which brings the inference runtime) is installed, through the main view model's add-on
// prompt, whose size counts the model's missing bytes. Lives on the UI thread; it does not keep
// the main view model alive.
class MainViewModel::RuntimeFirst final : public IPhotoAi {
 public:
  static constexpr const char* kUnavailable = "Photo's AI is not available in this build.";

  RuntimeFirst(std::shared_ptr<IPhotoAi> wrapped, std::weak_ptr<MainViewModel> owner);

  std::int64_t DownloadSize(PhotoAiTool tool) override;
  Task<Result<std::filesystem::path>> DownloadAsync(PhotoAiTool tool, std::function<void(double)> progress) override;
  Task<std::unique_ptr<IPhotoRemover>> LoadAsync(PhotoAiTool tool, std::filesystem::path model) override;

 private:
  std::shared_ptr<IPhotoAi> wrapped_;
  std::weak_ptr<MainViewModel> owner_;
};

}  // namespace pelmorant
