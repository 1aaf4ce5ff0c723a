/*
 * Loads ONNX Runtime with dlopen and prepares the objects that sessions share. A library comes
 * either from a given folder or, when none is loaded yet, from the system's search at first use.
 * Use turns the library into a function table, then makes the environment, memory description and
 * allocator with it. One mutex guards the handle and the prepared parts.
 */
#include "platform/onnx/OnnxRuntime.h"

#include <dlfcn.h>

#include "platform/core/SharedLibrary.h"
#include "platform/onnx/OnnxError.h"

namespace pelmorant {

void ThrowIfFailed(const onnx::CApi& api, onnx::Status* status) {
  if (!status) return;
  // The message text belongs to the status, so it is copied before the status is released.
  const std::string message = api.GetErrorMessage(status);
  const int code = api.GetErrorCode(status);
  api.ReleaseStatus(status);
  throw OnnxError(message, code);
}

OnnxRuntime& OnnxRuntime::Process() {
  static OnnxRuntime runtime;
  return runtime;
}

OnnxRuntime::OnnxRuntime(std::string libraryName) : libraryName_(std::move(libraryName)) {}

bool OnnxRuntime::LoadBeside(const std::filesystem::path& folder) {
  const std::lock_guard lock(lock_);
  const std::filesystem::path file = folder / libraryName_;
  std::error_code error;
  if (loadedBeside_ || !std::filesystem::is_regular_file(file, error)) return false;
  // Clears an older loader error, so that a message read after a failure belongs to this dlopen.
  dlerror();
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle)
    throw OnnxError("ONNX Runtime could not be loaded from " + file.string() + ": " + SharedLibrary::LoaderMessage(),
                    0);
  // A library found earlier by the system's search stays loaded beside this one; sessions made
  // from now on use the one loaded by path.
  handle_ = handle;
  // Reached only after a successful load: a file that failed leaves both members as they were, and
  // a later call may try again.
  loadedBeside_ = file;
  return true;
}

std::optional<std::filesystem::path> OnnxRuntime::LoadedBeside() const {
  const std::lock_guard lock(lock_);
  // Returns a copy, so the caller can read it after the lock is gone.
  return loadedBeside_;
}

// Takes no lock itself: the caller must hold lock_, and locking the mutex again here would
// deadlock. A name without a slash makes dlopen search the system's library paths.
void* OnnxRuntime::Library() {
  if (!handle_) {
    dlerror();
    handle_ = dlopen(libraryName_.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle_) throw OnnxError("ONNX Runtime is not installed: " + SharedLibrary::LoaderMessage(), 0);
  }
  return handle_;
}

const OnnxRuntime::Parts& OnnxRuntime::Use() {
  const std::lock_guard lock(lock_);
  if (parts_) return *parts_;
  void* library = Library();
  dlerror();
  const auto getApiBase = reinterpret_cast<onnx::GetApiBaseFunction>(dlsym(library, "OrtGetApiBase"));
  if (!getApiBase) throw OnnxError(libraryName_ + " is not ONNX Runtime: " + SharedLibrary::LoaderMessage(), 0);
  const onnx::ApiBase* base = getApiBase();
  const void* const* table = base->GetApi(onnx::kApiVersion);
  // A runtime that does not know the requested version answers with null; its version string can
  // still be read from the base table.
  if (!table) {
    throw OnnxError("ONNX Runtime " + std::string(base->GetVersionString()) + " is older than version 1." +
                        std::to_string(onnx::kApiVersion) + ", the oldest Pelmorant can use.",
                    0);
  }
  const onnx::CApi api(table);
  // The environment, the CPU memory description and the default allocator live as long as the
  // library: every session of the process shares them.
  onnx::Env* env = nullptr;
  ThrowIfFailed(api, api.CreateEnv(onnx::kLogWarning, "Pelmorant", &env));
  onnx::MemoryInfo* cpu = nullptr;
  ThrowIfFailed(api, api.CreateCpuMemoryInfo(onnx::kArenaAllocator, onnx::kDefaultMemory, &cpu));
  onnx::Allocator* allocator = nullptr;
  ThrowIfFailed(api, api.GetDefaultAllocator(&allocator));
  // Assigned last: when a step above throws, parts_ stays empty and the next Use tries again.
  parts_ = Parts{api, env, cpu, allocator};
  return *parts_;
}

}  // namespace pelmorant
