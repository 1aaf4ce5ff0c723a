#include "engine/text/LlamaTextEngine.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

#include "engine/camera/EngineServices.h"
#include "engine/text/ChatRecords.h"
#include "model/core/Cancellation.h"
#include "model/core/RunOffThread.h"

namespace pelmorant {
namespace {

// The request's own limit ran out (not the caller's cancellation).
struct TextLimitReached {};

// The status of one finished exchange and, for a success, its reply.
struct ChatExchange {
  int Status = 0;
  std::optional<ChatReply> Reply;
};

// The most room made for a body before it arrives: more than any answer.
constexpr std::int64_t kReplyRoom = 4 << 20;

bool IsSuccessStatus(int status) { return status >= 200 && status <= 299; }

// The first choice's text (taken out of the reply) and whether the model was cut off there.
TextAnswer FirstAnswer(std::optional<ChatReply>& reply) {
  TextAnswer answer;
  if (!reply || !reply->Choices || reply->Choices->empty() || !reply->Choices->front()) return answer;
  ChatChoice& choice = *reply->Choices->front();
  if (choice.Message && choice.Message->Content) answer.Text = std::move(*choice.Message->Content);
  answer.CutOff = choice.FinishReason == "length";
  return answer;
}

void ReportStatus(const TextStatus& status, const std::string& text) {
  if (status) status(text);
}

}  // namespace

LlamaTextEngine::LlamaTextEngine(const HttpClient& client, ITextServer& server, std::shared_ptr<IClock> clock,
                                 std::shared_ptr<IExecutor> pool)
    : client_(client), server_(server), clock_(std::move(clock)), pool_(pool ? std::move(pool) : EngineThreadPool()) {}

Task<Result<TextAnswer>> LlamaTextEngine::AskAsync(TextAsk ask, std::string busyText, TextStatus status,
                                                   IExecutor& resumeOn, std::stop_token cancel) {
  std::string failure;
  try {
    co_return co_await Ask(ask, busyText, status, resumeOn, cancel);
  } catch (const OperationCanceled&) {
    failure =
        cancel.stop_requested() ? "Cancelled." : "The text model took too long to answer. Try a shorter piece of text.";
  } catch (const TextLimitReached&) {
    failure = "The text model took too long to answer. Try a shorter piece of text.";
  } catch (const HttpError& error) {
    failure = std::string("Could not reach the text model (") + error.what() + "). Try again.";
  } catch (const std::exception& error) {
    failure = std::string("Rewrite text went wrong (") + error.what() + "). Try again.";
  }
  co_await ResumeOn(resumeOn);
  co_return Result<TextAnswer>::Fail(std::move(failure));
}

Task<Result<TextAnswer>> LlamaTextEngine::Ask(const TextAsk& ask, const std::string& busyText, const TextStatus& status,
                                              IExecutor& resumeOn, std::stop_token cancel) {
  co_await ResumeOn(resumeOn);
  if (!server_.IsRunning()) ReportStatus(status, "Starting the text model\u2026");
  const auto endpoint = co_await server_.StartAsync(resumeOn, cancel);
  if (!endpoint.Ok()) co_return Result<TextAnswer>::Fail(*endpoint.Error());
  ReportStatus(status, busyText);

  ChatRequest request;
  request.Messages = {ChatMessage{"system", ask.System}, ChatMessage{"user", ask.User}};
  request.MaxTokens = ask.MaxTokens;
  request.Temperature = ask.Temperature;
  std::function<ChatExchange()> exchange = [this, url = endpoint.Value().BaseAddress + kChatPath,
                                            body = request.ToJson(), key = endpoint.Value().ApiKey, limit = ask.Limit,
                                            cancel]() mutable {
    std::stop_source linked;
    std::atomic<bool> limitReached{false};
    const std::stop_callback forward(cancel, [&linked] { linked.request_stop(); });
    const auto timer = clock_->CreateTimer([&] {
      limitReached = true;
      linked.request_stop();
    });
    timer->Arm(limit.count());
    // Which of the two ended the request decides the failure, never the transfer's error text.
    const auto stopped = [&] {
      if (cancel.stop_requested()) throw OperationCanceled();
      if (limitReached) throw TextLimitReached();
    };
    server_.MarkUsed();
    ChatExchange result;
    try {
      // A non-streamed answer sends nothing until the model is done: no stall limit.
      const auto response = client_.Post(url, std::move(body), kContentType, {{"Authorization", "Bearer " + key}},
                                         {.StallTimeout = std::chrono::seconds(0)}, linked.get_token());
      result.Status = response->StatusCode();
      std::string body;
      // Room for the announced body at once.
      if (const auto length = response->ContentLength()) {
        body.reserve(static_cast<std::size_t>(std::min<std::int64_t>(*length, kReplyRoom)));
      }
      std::byte buffer[16384];
      while (const std::size_t count = response->Read(buffer)) {
        body.append(reinterpret_cast<const char*>(buffer), count);
      }
      // Read here, off the caller's thread: a long answer takes a while to parse.
      if (IsSuccessStatus(result.Status)) result.Reply = ChatReply::FromJson(body);
    } catch (const HttpError&) {
      stopped();
      throw;
    }
    return result;
  };
  ChatExchange done = co_await RunOffThread<ChatExchange>(*pool_, resumeOn, std::move(exchange));
  server_.MarkUsed();
  if (!IsSuccessStatus(done.Status)) {
    co_return Result<TextAnswer>::Fail("The text model answered " + std::to_string(done.Status) + ". Try again.");
  }
  co_return Result<TextAnswer>::Success(FirstAnswer(done.Reply));
}

}  // namespace pelmorant
