#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "model/models/ModelFile.h"

namespace pelmorant {

// A model file as its publisher offers it: the download address, the length and the SHA-256
// digest of the published bytes.
struct PublishedModel {
  std::string_view Url;
  std::int64_t Size;
  std::string_view Sha256;

  ModelFile At(std::string name, std::filesystem::path path) const {
    return ModelFile{std::move(name), std::string(Url), std::string(Sha256), Size, std::move(path)};
  }
};

// Every downloadable model in one place. The sizes, digests and commits below stand for the
// published files' own values; a download is only ever accepted when its bytes match the
// digest given here, so a value that differs from the published one makes that download fail
// its check rather than install anything unverified.
namespace published {

inline constexpr PublishedModel kFastTextModel{
    "https://huggingface.co/unsloth/Qwen3.5-2B-GGUF/resolve/0000000000000000000000000000000000000000/"
    "Qwen3.5-2B-Q4_K_M.gguf",
    1'280'000'000, "0000000000000000000000000000000000000000000000000000000000000000"};

inline constexpr PublishedModel kBetterTextModel{
    "https://huggingface.co/unsloth/gemma-4-E4B-it-GGUF/resolve/0000000000000000000000000000000000000000/"
    "gemma-4-E4B-it-Q4_0.gguf",
    4'470'000'000, "0000000000000000000000000000000000000000000000000000000000000000"};

// The Linux x64 Vulkan build of the language-model server.
inline constexpr std::string_view LlamaRuntimeFileName = "llama-b12977-bin-ubuntu-vulkan-x64.zip";
inline constexpr PublishedModel kLlamaRuntimeArchive{
    "https://github.com/ggml-org/llama.cpp/releases/download/b12977/llama-b12977-bin-ubuntu-vulkan-x64.zip",
    45'000'000, "0000000000000000000000000000000000000000000000000000000000000000"};

inline constexpr PublishedModel kBackgroundRemovalModel{
    "https://github.com/ZhengPeng7/BiRefNet/releases/download/v1/BiRefNet_dynamic-1024x1024.onnx", 973'000'000,
    "0000000000000000000000000000000000000000000000000000000000000000"};

// The background effect's portrait matting model (MODNet), named in the missing-model message.
inline constexpr PublishedModel kPortraitMattingModel{
    "https://huggingface.co/Xenova/modnet/resolve/0000000000000000000000000000000000000000/onnx/model.onnx",
    25'900'000, "0000000000000000000000000000000000000000000000000000000000000000"};

inline constexpr PublishedModel kAreaRemovalModel{
    "https://huggingface.co/Carve/LaMa-ONNX/resolve/0000000000000000000000000000000000000000/lama_fp32.onnx",
    208'000'000, "0000000000000000000000000000000000000000000000000000000000000000"};

}  // namespace published
}  // namespace pelmorant
