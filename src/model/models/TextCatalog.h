#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

#include "model/core/Result.h"
#include "model/models/LlamaRuntime.h"
#include "model/models/TextModel.h"

namespace pelmorant {

// The text models and the server runtime, all in the folder "Text" of the models folder.
// Holds nothing but their fixed descriptions: every question is answered from the disk.
class TextCatalog {
 public:
  explicit TextCatalog(const std::filesystem::path& modelsFolder);
  // A catalogue of other descriptions (Fast, then Better), such as copies served elsewhere.
  TextCatalog(std::array<TextModel, 2> models, LlamaRuntime runtime)
      : models_(std::move(models)), runtime_(std::move(runtime)) {}

  const TextModel& Fast() const { return models_[0]; }
  const TextModel& Better() const { return models_[1]; }
  const LlamaRuntime& Runtime() const { return runtime_; }
  // Fast, then Better.
  std::span<const TextModel> All() const { return models_; }

  // The model to use: Better when its file exists, else Fast when its file exists.
  std::optional<TextModel> Choose() const;
  // A model to use and the server to run it.
  bool IsReady() const;

  // Runs `stop` (the caller stops the server there), then deletes the model's file and its
  // ".part" file; the runtime goes too when no model is left and no download is under way.
  Result<> Remove(const TextModel& model, const std::function<void()>& stop) const;

 private:
  std::array<TextModel, 2> models_;
  LlamaRuntime runtime_;
};

}  // namespace pelmorant
