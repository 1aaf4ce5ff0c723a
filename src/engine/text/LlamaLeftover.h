#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "model/models/LlamaRuntime.h"

namespace pelmorant {

// Cleans up after a crash of an earlier run: kills the server that `pidFile` names when it runs
// `runtime`'s server program and started before the file was written, and always removes the
// file. Nothing here fails: a process or file it cannot examine is left alone.
void KillLeftover(const std::filesystem::path& pidFile, const LlamaRuntime& runtime,
                  const std::function<void(const std::string&)>& log);

}  // namespace pelmorant
