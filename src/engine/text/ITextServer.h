#pragma once

#include <stop_token>

#include "engine/text/TextEndpoint.h"
#include "model/core/Executor.h"
#include "model/core/Result.h"
#include "model/core/Task.h"

namespace pelmorant {

// What the chat engine needs of a language-model server.
class ITextServer {
 public:
  virtual ~ITextServer() = default;

  // A server runs, started with the text model the catalogue would choose now.
  virtual bool IsRunning() = 0;
  // The endpoint of a ready server, starting one when needed, or a user-readable failure. Each
  // step after a wait continues on `resumeOn`; a stop requested through `cancel` ends the task
  // with OperationCanceled.
  virtual Task<Result<TextEndpoint>> StartAsync(IExecutor& resumeOn, std::stop_token cancel) = 0;
  // Restarts the idle countdown.
  virtual void MarkUsed() = 0;
};

}  // namespace pelmorant
