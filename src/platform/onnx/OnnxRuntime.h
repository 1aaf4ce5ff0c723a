#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/onnx/OnnxCApi.h"

namespace pelmorant {

// The ONNX Runtime library of the process, loaded at run time: from the folder of the add-on that
// brings it when LoadBeside found it there, else through the system's normal library search
// when the first session needs it. The library stays loaded for the life of the process (its
// threads and sessions may outlive any one user). Thread-safe.
class OnnxRuntime {
 public:
  static constexpr const char* kLibraryName = "libonnxruntime.so.1";

  // The process's runtime, which OnnxRuntimeFiles and every session use.
  static OnnxRuntime& Process();

  // A runtime of its own that loads `libraryName`; tests use one to see its rules in isolation.
  explicit OnnxRuntime(std::string libraryName = kLibraryName);
  OnnxRuntime(const OnnxRuntime&) = delete;
  OnnxRuntime& operator=(const OnnxRuntime&) = delete;

  // When this runtime has not loaded a library beside a folder yet and folder/libraryName exists,
  // loads that file by its full path (all symbols bound now and made global, so that provider
  // libraries beside it find them) and returns true; otherwise does nothing and returns false.
  // A file that does not load throws OnnxError with the loader's message.
  bool LoadBeside(const std::filesystem::path& folder);

  // The file LoadBeside loaded; none while it loaded none.
  std::optional<std::filesystem::path> LoadedBeside() const;

  // What sessions use, made on first use: the C API of the loaded library (or of the one the
  // system's search finds), the runtime's environment, the description of CPU memory and the
  // default allocator. Throws OnnxError naming the library when it cannot be found or does not
  // serve our API version.
  struct Parts {
    onnx::CApi Api;
    onnx::Env* Env;
    onnx::MemoryInfo* Cpu;
    onnx::Allocator* Allocator;
  };
  const Parts& Use();

 private:
  void* Library();

  const std::string libraryName_;
  mutable std::mutex lock_;
  void* handle_ = nullptr;
  std::optional<std::filesystem::path> loadedBeside_;
  std::optional<Parts> parts_;
};

// Throws OnnxError with the status's message and code and releases it; nothing for success.
void ThrowIfFailed(const onnx::CApi& api, onnx::Status* status);

}  // namespace pelmorant
