#pragma once

#include <filesystem>

#include "platform/onnx/OnnxRuntime.h"

namespace pelmorant {

// Loading the process's ONNX Runtime from the folder of the add-on that brings it.
struct OnnxRuntimeFiles {
  // Once per process, under the runtime's lock: loads folder + "/libonnxruntime.so.1" by its
  // full path when the file exists and no library was loaded this way yet; otherwise nothing
  // (the first session then finds the library through the system's search). A file that does
  // not load throws OnnxError.
  static void LoadBeside(const std::filesystem::path& folder) { OnnxRuntime::Process().LoadBeside(folder); }
};

}  // namespace pelmorant
