#include "model/models/TextCatalog.h"

#include <string>

#include "model/models/PublishedModels.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;

bool FileExists(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

}  // namespace

TextCatalog::TextCatalog(const fs::path& modelsFolder)
    : models_{TextModel{"text-fast", "Text model: Fast (Qwen3.5 2B)",
                        published::kFastTextModel.At("the Fast text model",
                                                    modelsFolder / "Text" / "Qwen3.5-2B-Q4_K_M.gguf"),
                        2'040'109'465, 1.2},
              TextModel{"text-better", "Text model: Better (Gemma 4 E4B)",
                        published::kBetterTextModel.At("the Better text model",
                                                      modelsFolder / "Text" / "gemma-4-E4B-it-Q4_0.gguf"),
                        5'561'982'648, 2.7}},
      runtime_{published::kLlamaRuntimeArchive.At("the AI runtime",
                                                 modelsFolder / "Text" / published::LlamaRuntimeFileName),
               modelsFolder / "Text" / "llama-runtime"} {}

std::optional<TextModel> TextCatalog::Choose() const {
  if (FileExists(Better().File.Path)) return Better();
  if (FileExists(Fast().File.Path)) return Fast();
  return std::nullopt;
}

bool TextCatalog::IsReady() const { return Choose().has_value() && runtime_.IsInstalled(); }

Result<> TextCatalog::Remove(const TextModel& model, const std::function<void()>& stop) const {
  stop();
  try {
    fs::remove(model.File.Path);
    fs::remove(PartPath(model.File.Path));
    if (Choose()) return Result<>();
    for (const TextModel& each : models_) {
      if (FileExists(PartPath(each.File.Path))) return Result<>();
    }
    fs::remove_all(runtime_.Folder);
    fs::remove(runtime_.Archive.Path);
    return Result<>();
  } catch (const fs::filesystem_error& error) {
    return Result<>::Fail("Could not remove " + model.Feature +
                          ": it is in use. Restart Pelmorant, then remove it before using it. (" +
                          error.code().message() + ")");
  }
}

}  // namespace pelmorant
