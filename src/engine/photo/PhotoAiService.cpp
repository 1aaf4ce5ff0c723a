/*
 * Connects the photo AI tools to their model files, downloads and inference sessions. The expected
 * order is DownloadSize, then DownloadAsync if something is missing, then LoadAsync with the
 * model's path. LoadAsync returns a remover wrapped in a small adapter, so that both tools answer
 * to IPhotoRemover, one with a mask and one ignoring it. The removers keep using the pool after
 * the load.
 */
#include "engine/photo/PhotoAiService.h"

#include "engine/photo/AreaRemover.h"
#include "engine/photo/BackgroundRemover.h"
#include "model/core/ArgumentError.h"
#include "model/models/ModelDownloader.h"
#include "platform/onnx/OnnxRuntimeFiles.h"

namespace pelmorant {
namespace {

class PhotoAiBackground final : public IPhotoRemover {
 public:
  explicit PhotoAiBackground(std::unique_ptr<BackgroundRemover> remover) : remover_(std::move(remover)) {}

  Task<std::shared_ptr<const PhotoPixels::Bytes>> RemoveAsync(const PhotoPixels& picture,
                                                              std::shared_ptr<const PhotoPixels::Bytes>) override {
    return remover_->RemoveAsync(picture.Bgra(), picture.Width(), picture.Height());
  }
  void Dispose() override { remover_->Dispose(); }

 private:
  std::unique_ptr<BackgroundRemover> remover_;
};

class PhotoAiArea final : public IPhotoRemover {
 public:
  explicit PhotoAiArea(std::unique_ptr<AreaRemover> remover) : remover_(std::move(remover)) {}

  Task<std::shared_ptr<const PhotoPixels::Bytes>> RemoveAsync(const PhotoPixels& picture,
                                                              std::shared_ptr<const PhotoPixels::Bytes> mask) override {
    // This method is no coroutine, so a null mask throws from the call itself, not from the task,
    // and before the job could dereference it on the pool.
    if (!mask) throw ArgumentError("Value cannot be null.", "mask");
    return remover_->RemoveAsync(picture.Bgra(), picture.Width(), picture.Height(), std::move(mask));
  }
  void Dispose() override { remover_->Dispose(); }

 private:
  std::unique_ptr<AreaRemover> remover_;
};

// The download holds the client for as long as it runs.
Task<Result<std::filesystem::path>> DownloadWithClient(ModelFile model, std::shared_ptr<const HttpClient> client,
                                                       std::function<void(double)> progress, IExecutor& pool) {
  // The coroutine frame owns `client` until the download ends, which keeps `*client` valid even if
  // the service is gone. `pool` is a plain reference and gets no such protection.
  co_return co_await ModelDownloader::EnsureAsync(std::move(model), *client, std::move(progress), {}, pool);
}

}  // namespace

PhotoAiService::PhotoAiService(std::function<std::filesystem::path()> aiFolder, IExecutor& pool, ModelFile background,
                               ModelFile area, std::shared_ptr<const HttpClient> client)
    : aiFolder_(std::move(aiFolder)),
      pool_(pool),
      background_(std::move(background)),
      area_(std::move(area)),
      client_(std::move(client)) {}

const ModelFile& PhotoAiService::ModelOf(PhotoAiTool tool) const {
  // Any tool but RemoveArea counts as background removal. LoadAsync branches the same way, so a
  // new tool needs a case in both places.
  return tool == PhotoAiTool::RemoveArea ? area_ : background_;
}

std::int64_t PhotoAiService::DownloadSize(PhotoAiTool tool) { return ModelDownloader::Missing(ModelOf(tool)); }

Task<Result<std::filesystem::path>> PhotoAiService::DownloadAsync(PhotoAiTool tool,
                                                                  std::function<void(double)> progress) {
  return DownloadWithClient(ModelOf(tool), client_, std::move(progress), pool_);
}

Task<std::unique_ptr<IPhotoRemover>> PhotoAiService::LoadAsync(PhotoAiTool tool, std::filesystem::path model) {
  // The runtime goes first because creating a session below needs it. The folder is asked for at
  // each load, so a changed folder is noticed.
  OnnxRuntimeFiles::LoadBeside(aiFolder_());
  if (tool == PhotoAiTool::RemoveArea) {
    co_return std::make_unique<PhotoAiArea>(co_await AreaRemover::LoadAsync(std::move(model), pool_));
  }
  co_return std::make_unique<PhotoAiBackground>(co_await BackgroundRemover::LoadAsync(std::move(model), pool_));
}

}  // namespace pelmorant
