#pragma once

#include <functional>
#include <stop_token>
#include <string>

#include "model/core/Executor.h"
#include "model/core/Result.h"
#include "model/core/Task.h"
#include "model/rewrite/TextAsk.h"

namespace pelmorant {

// Receives short progress texts ("Rewriting…").
using TextStatus = std::function<void(const std::string&)>;

// Asks the local language model one question at a time.
class ITextEngine {
 public:
  virtual ~ITextEngine() = default;

  // The answer, or one readable sentence ("Cancelled." when `cancel` was triggered). `busyText`
  // goes to `status` once the model is ready. Every status report and the end happen on
  // `resumeOn`, the caller's executor.
  virtual Task<Result<TextAnswer>> AskAsync(TextAsk ask, std::string busyText, TextStatus status, IExecutor& resumeOn,
                                            std::stop_token cancel) = 0;
};

}  // namespace pelmorant
