#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "model/core/Executor.h"
#include "model/core/Result.h"
#include "model/core/Task.h"
#include "model/models/TextCatalog.h"
#include "platform/net/HttpClient.h"
#include "viewmodels/system/SystemCheckRow.h"

namespace pelmorant {

// Gives the system-check rows of the photo and text models their download and removal controls.
namespace DownloadableModels {

struct Services {
  // Downloads run through it; it must outlive every download.
  std::shared_ptr<const HttpClient> Client;
  // Downloads and unpacking run here.
  IExecutor* Pool = nullptr;
  // Stops the language-model server before a text model is removed.
  std::function<void()> StopTextServer;
  // Measures this computer again for a fresh verdict.
  std::function<SystemFacts()> Measure;
  // The runtime's support files; none for "llama-crt" beside the program.
  std::optional<std::filesystem::path> RuntimeSupportFolder;
};

// Attaches a control to the rows "Photo: Remove background", "Photo: Remove area" and each text
// model's row of `textCatalog`; a feature with no row is skipped. On the UI thread.
void Attach(std::span<const std::shared_ptr<SystemCheckRow>> rows, const TextCatalog& textCatalog, Services services);

// Downloads the runtime when missing, then the model, reporting one progress from 0 to 1 across
// both in proportion to their sizes; completes with an error text or none.
Task<std::optional<std::string>> DownloadTextAsync(TextCatalog textCatalog, TextModel model,
                                                   std::shared_ptr<const HttpClient> client,
                                                   std::optional<std::filesystem::path> runtimeSupportFolder,
                                                   DownloadProgress progress, std::stop_token cancel, IExecutor& pool);

// Deletes the model file when it exists; a failure says the file cannot be removed now.
Result<> DeleteFile(const ModelFile& modelFile);

}  // namespace DownloadableModels
}  // namespace pelmorant
