#pragma once

#include <functional>
#include <string>

#include "platform/process/ChildProcess.h"

namespace pelmorant {

// Ties every language-model server to Pelmorant's life. The tie is made when the server is
// forked (it receives SIGKILL when Pelmorant ends, even by a crash); this reports a tie the
// system refused.
struct LlamaJob {
  static void Assign(const ChildProcess& process, const std::function<void(const std::string&)>& log);
};

}  // namespace pelmorant
