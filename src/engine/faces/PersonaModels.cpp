#include "engine/faces/PersonaModels.h"

#include "model/core/Mutex.h"

namespace pelmorant {
namespace {

struct RuntimeFolderState {
  Mutex Lock;
  std::optional<std::filesystem::path> Folder GUARDED_BY(Lock);
};

RuntimeFolderState& State() {
  static RuntimeFolderState state;
  return state;
}

}  // namespace

Result<> PersonaModels::UseRuntime(const std::filesystem::path& folder) {
  RuntimeFolderState& state = State();
  MutexLock hold(state.Lock);
  // Paths on Linux are compared exactly: two spellings that differ in case are two folders.
  if (!state.Folder) {
    state.Folder = folder;
  } else if (*state.Folder != folder) {
    return Result<>::Fail("Persona's runtime is already loaded from " + state.Folder->string() + "; restart to use " +
                          folder.string() + ".");
  }
  return Result<>::Success();
}

std::optional<std::filesystem::path> PersonaModels::RuntimeFolder() {
  RuntimeFolderState& state = State();
  MutexLock hold(state.Lock);
  return state.Folder;
}

}  // namespace pelmorant
