/*
 * Logs one line carrying the error number when a child process reports that its tie to Pelmorant's
 * life failed; without an error it stays silent.
 */
#include "engine/text/LlamaJob.h"

#include <fmt/format.h>

namespace pelmorant {

void LlamaJob::Assign(const ChildProcess& process, const std::function<void(const std::string&)>& log) {
  if (const auto error = process.TieError()) {
    log(
        fmt::format("Text model: could not tie the server to Pelmorant's life (error {}); the pid file cleans up "
                    "after a crash.",
                    *error));
  }
}

}  // namespace pelmorant
