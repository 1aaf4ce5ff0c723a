#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "model/core/Result.h"
#include "model/core/Task.h"
#include "model/photo/PhotoPixels.h"

namespace pelmorant {

// The photo editor's two AI tools, each with a model of its own.
enum class PhotoAiTool : std::int32_t { RemoveBackground = 0, RemoveArea = 1 };

// A loaded model of one tool.
class IPhotoRemover {
 public:
  virtual ~IPhotoRemover() = default;

  // New BGRA bytes of the picture's size (the picture's own when nothing changes). The background
  // remover ignores the mask; the area remover needs one (one byte per pixel, non-zero = painted)
  // and fails at once without.
  virtual Task<std::shared_ptr<const PhotoPixels::Bytes>> RemoveAsync(
      const PhotoPixels& picture, std::shared_ptr<const PhotoPixels::Bytes> mask) = 0;
  // Releases the loaded model; jobs already started still end.
  virtual void Dispose() = 0;
};

// Downloading and loading the tools' models, for the photo view model.
class IPhotoAi {
 public:
  virtual ~IPhotoAi() = default;

  // Bytes still to download for the tool's model: 0 when its file is there, else its full size.
  virtual std::int64_t DownloadSize(PhotoAiTool tool) = 0;
  // The model's path once it is there, reporting fractions from 0 to 1 while it downloads; on
  // failure a sentence for the user.
  virtual Task<Result<std::filesystem::path>> DownloadAsync(PhotoAiTool tool, std::function<void(double)> progress) = 0;
  // The tool's model loaded from `model`, which the caller owns.
  virtual Task<std::unique_ptr<IPhotoRemover>> LoadAsync(PhotoAiTool tool, std::filesystem::path model) = 0;
};

}  // namespace pelmorant
