#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "model/core/Executor.h"
#include "model/models/ModelFile.h"
#include "model/models/PhotoModels.h"
#include "model/photo/PhotoAi.h"
#include "platform/net/HttpClient.h"

namespace pelmorant {

// The photo AI tools over the model downloader and the inference sessions. The ONNX Runtime
// library comes from the "ai" add-on's folder; every download shares one HTTP client, which
// each download holds until it ends, so the service may go before a download does.
class PhotoAiService final : public IPhotoAi {
 public:
  // `aiFolder` yields the "ai" add-on's folder; `pool` runs downloads, loads and jobs and must
  // outlive them.
  PhotoAiService(std::function<std::filesystem::path()> aiFolder, IExecutor& pool,
                 ModelFile background = PhotoModels::BiRefNet(), ModelFile area = PhotoModels::Lama(),
                 std::shared_ptr<const HttpClient> client = std::make_shared<HttpClient>());

  std::int64_t DownloadSize(PhotoAiTool tool) override;
  Task<Result<std::filesystem::path>> DownloadAsync(PhotoAiTool tool, std::function<void(double)> progress) override;
  // Loads the runtime beside the "ai" add-on's files first (once per process, when it is there).
  Task<std::unique_ptr<IPhotoRemover>> LoadAsync(PhotoAiTool tool, std::filesystem::path model) override;

 private:
  const ModelFile& ModelOf(PhotoAiTool tool) const;

  std::function<std::filesystem::path()> aiFolder_;
  IExecutor& pool_;
  ModelFile background_;
  ModelFile area_;
  std::shared_ptr<const HttpClient> client_;
};

}  // namespace pelmorant
