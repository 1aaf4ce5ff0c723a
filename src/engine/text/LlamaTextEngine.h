#pragma once

#include <memory>
#include <stop_token>
#include <string>

#include "engine/text/ITextServer.h"
#include "model/core/Executor.h"
#include "model/core/Result.h"
#include "model/core/Task.h"
#include "model/rewrite/ITextEngine.h"
#include "model/time/Clock.h"
#include "platform/net/HttpClient.h"

namespace pelmorant {

// Asks the local language-model server through its chat-completions protocol: a POST of the
// chat request to "/v1/chat/completions" with the launch key as a bearer token, the whole reply
// read at once. Keeps no state between calls, so several may run at once.
class LlamaTextEngine final : public ITextEngine {
 public:
  // `client` and `server` must outlive the engine. The request blocks on `pool`; `clock` times
  // each request's limit.
  LlamaTextEngine(const HttpClient& client, ITextServer& server, std::shared_ptr<IClock> clock,
                  std::shared_ptr<IExecutor> pool);

  Task<Result<TextAnswer>> AskAsync(TextAsk ask, std::string busyText, TextStatus status, IExecutor& resumeOn,
                                    std::stop_token cancel) override;

  static constexpr const char* kChatPath = "/v1/chat/completions";
  static constexpr const char* kContentType = "application/json; charset=utf-8";

 private:
  Task<Result<TextAnswer>> Ask(const TextAsk& ask, const std::string& busyText, const TextStatus& status,
                               IExecutor& resumeOn, std::stop_token cancel);

  const HttpClient& client_;
  ITextServer& server_;
  std::shared_ptr<IClock> clock_;
  std::shared_ptr<IExecutor> pool_;
};

}  // namespace pelmorant
