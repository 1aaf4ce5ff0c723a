#include "engine/text/LlamaTextEngine.h"

#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/text/ChatRecords.h"
#include "engine/text/TextEngineTestKit.h"
#include "model/time/Ticks.h"
#include "support/LocalHttpServer.h"
#include "support/ManualClock.h"

namespace pelmorant {
namespace {

using testing::AskOn;
using testing::FakeTextServer;
using testing::LocalHttpServer;
using testing::ManualClock;
using testing::StatusLog;

const std::string kChatKey = std::string(48, 'a');
constexpr std::int64_t kChatLimit = 30 * kTicksPerSecond;

// A chat server on 127.0.0.1 that answers every question with one scripted status and body,
// keeping what it was sent; a held server answers only once released.
class ChatServer {
 public:
  ChatServer() {
    server_.Routes().Post(LlamaTextEngine::kChatPath,
                          [this](const httplib::Request& request, httplib::Response& response) {
                            {
                              std::lock_guard lock(mutex_);
                              Bodies.push_back(request.body);
                              ContentTypes.push_back(request.get_header_value("Content-Type"));
                              Keys.push_back(request.get_header_value("Authorization"));
                            }
                            if (Hold) {
                              arrived_.count_down();
                              released_.wait();
                            }
                            response.status = Status;
                            response.set_content(Body, "application/json");
                          });
    server_.Start();
  }
  ~ChatServer() { Release(); }

  std::string BaseAddress() const { return server_.Url(""); }
  void WaitUntilHeld() { arrived_.wait(); }
  void Release() {
    if (!releasedOnce_.exchange(true)) released_.count_down();
  }

  int Status = 200;
  std::string Body;
  bool Hold = false;
  std::vector<std::string> Bodies, ContentTypes, Keys;

 private:
  std::mutex mutex_;
  std::latch arrived_{1};
  std::latch released_{1};
  std::atomic<bool> releasedOnce_{false};
  LocalHttpServer server_;
};

class LlamaTextEngineTest : public ::testing::Test {
 protected:
  TextAsk Ask() const { return TextAsk{"Be brief.", "<text>\nteh\n</text>", 515, 0.3, TimeSpan(kChatLimit)}; }

  testing::AskedOnUi AskAndWait(std::stop_token cancel = {}) {
    return AskOn(ui_, engine_, Ask(), "Rewriting\u2026", status_.Callback(), cancel).get();
  }
  Result<TextAnswer> Answered(const std::string& body, int status = 200) {
    chat_.Status = status;
    chat_.Body = body;
    return AskAndWait().Answer;
  }

  ChatServer chat_;
  FakeTextServer server_{TextEndpoint{chat_.BaseAddress(), kChatKey}};
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  HttpClient client_;
  LlamaTextEngine engine_{client_, server_, clock_, std::make_shared<ThreadPool>(2, "Test pool")};
  ThreadPool ui_{1, "Test UI"};
  StatusLog status_{ui_};
};

TEST_F(LlamaTextEngineTest, TheReplyGivesTheFirstChoicesContentAndWhetherItWasCutOff) {
  using Answer = Result<TextAnswer>;
  const struct {
    std::string Body;
    Answer Expected;
  } cases[] = {
      {R"({"choices":[{"finish_reason":"length","message":{"role":"assistant","content":"The"}}]})",
       Answer::Success({"The", true})},
      {R"({"choices":[{"finish_reason":"stop","message":{"content":"The cat."}},{"finish_reason":"length"}]})",
       Answer::Success({"The cat.", false})},
      {R"({"choices":[{"message":{"content":"The cat."}}],"usage":{}})", Answer::Success({"The cat.", false})},
      {R"({"choices":[{"finish_reason":"Length","message":{"content":"x"}}]})", Answer::Success({"x", false})},
      {R"({"choices":[]})", Answer::Success({"", false})},
      {R"({"choices":[null]})", Answer::Success({"", false})},
      {R"({"choices":null})", Answer::Success({"", false})},
      {R"({"choices":[{"finish_reason":"stop"}]})", Answer::Success({"", false})},
      {R"({"choices":[{"finish_reason":"length","message":{"content":null}}]})", Answer::Success({"", true})},
      {R"({"Choices":[{"message":{"content":"x"}}]})", Answer::Success({"", false})},
      {R"({"choices":[{"finish_reason":1,"message":{"content":"x"}}]})", Answer::Success({"", false})},
      {R"({"choices":[{"message":{"content":["x"]}}]})", Answer::Success({"", false})},
      {R"({"choices":{}})", Answer::Success({"", false})},
      {"<html>Hello</html>", Answer::Success({"", false})},
      {"", Answer::Success({"", false})},
      {R"({"choices":[{"message":{"content":"\u00e9\ud83d\ude00"}}]})",
       Answer::Success({"\xC3\xA9\xF0\x9F\x98\x80", false})},
  };
  for (const auto& c : cases) EXPECT_EQ(Answered(c.Body), c.Expected) << c.Body;
}

TEST_F(LlamaTextEngineTest, AFailureStatusIsNamedEvenWithAChatReply) {
  EXPECT_EQ(Answered(R"({"choices":[{"message":{"content":"x"}}]})", 503).Error(),
            "The text model answered 503. Try again.");
  EXPECT_EQ(Answered("", 401).Error(), "The text model answered 401. Try again.");
}

TEST_F(LlamaTextEngineTest, TheRequestCarriesTheExactBodyContentTypeAndKey) {
  auto ask = Ask();
  ask.User = "Caf\xC3\xA9 \"<b>\" \xFF";
  ask.Temperature = 0.3;
  chat_.Body = "{}";
  ASSERT_TRUE(AskOn(ui_, engine_, ask, "Rewriting\u2026", {}).get().Answer.Ok());
  ASSERT_EQ(chat_.Bodies.size(), 1u);
  EXPECT_EQ(chat_.Bodies[0], R"({"messages":[{"role":"system","content":"Be brief."},)"
                             R"({"role":"user","content":"Caf\u00E9 \u0022\u003Cb\u003E\u0022 \uFFFD"}],)"
                             R"("max_tokens":515,"temperature":0.3,"chat_template_kwargs":{"enable_thinking":false}})");
  EXPECT_EQ(chat_.ContentTypes[0], "application/json; charset=utf-8");
  EXPECT_EQ(chat_.Keys[0], "Bearer " + kChatKey);
  EXPECT_EQ(server_.MarkedUsed.load(), 2);
}

TEST_F(LlamaTextEngineTest, StatusTextsComeInOrderOnTheCallersThread) {
  chat_.Body = "{}";
  server_.Running = false;
  const auto first = AskAndWait();
  EXPECT_TRUE(first.EndedOnUi);
  const auto second = AskAndWait();  // now running
  EXPECT_TRUE(second.EndedOnUi);
  EXPECT_EQ(status_.Texts(),
            (std::vector<std::string>{"Starting the text model\u2026", "Rewriting\u2026", "Rewriting\u2026"}));
  EXPECT_EQ(status_.OffThread(), 0);
}

TEST_F(LlamaTextEngineTest, AServerThatCannotStartGivesItsOwnMessage) {
  server_.StartResult = Result<TextEndpoint>::Fail("The AI runtime for the text model is missing.");
  const auto asked = AskAndWait();
  EXPECT_EQ(asked.Answer.Error(), "The AI runtime for the text model is missing.");
  EXPECT_TRUE(asked.EndedOnUi);
  EXPECT_TRUE(chat_.Bodies.empty());
}

TEST_F(LlamaTextEngineTest, ARefusedConnectionCannotReachTheModel) {
  int port = 0;
  {
    LocalHttpServer closed;
    closed.Start();
    port = std::stoi(closed.Url("").substr(std::string("http://127.0.0.1:").size()));
  }
  FakeTextServer gone(TextEndpoint{"http://127.0.0.1:" + std::to_string(port), kChatKey});
  LlamaTextEngine engine(client_, gone, clock_, nullptr);
  const auto asked = AskOn(ui_, engine, Ask(), "Rewriting\u2026", {}).get();
  ASSERT_TRUE(asked.Answer.Error().has_value());
  EXPECT_TRUE(asked.Answer.Error()->starts_with("Could not reach the text model (")) << *asked.Answer.Error();
  EXPECT_TRUE(asked.Answer.Error()->ends_with("). Try again.")) << *asked.Answer.Error();
  EXPECT_TRUE(asked.EndedOnUi);
}

TEST_F(LlamaTextEngineTest, AReplyHeldPastTheLimitTookTooLong) {
  chat_.Hold = true;
  auto pending = AskOn(ui_, engine_, Ask(), "Rewriting\u2026", {});
  chat_.WaitUntilHeld();
  ASSERT_TRUE(clock_->WaitUntilArmedFor(kChatLimit));
  clock_->Advance(kChatLimit);
  const auto asked = pending.get();
  EXPECT_EQ(asked.Answer.Error(), "The text model took too long to answer. Try a shorter piece of text.");
  EXPECT_TRUE(asked.EndedOnUi);
}

TEST_F(LlamaTextEngineTest, CancellingDuringTheRequestOrTheStartIsCancelled) {
  chat_.Hold = true;
  std::stop_source during;
  auto pending = AskOn(ui_, engine_, Ask(), "Rewriting\u2026", {}, during.get_token());
  chat_.WaitUntilHeld();
  during.request_stop();
  EXPECT_EQ(pending.get().Answer.Error(), "Cancelled.");

  server_.HoldStarts = true;
  server_.Running = false;
  std::stop_source starting;
  auto whileStarting = AskOn(ui_, engine_, Ask(), "Rewriting\u2026", status_.Callback(), starting.get_token());
  server_.WaitUntilHeld();
  starting.request_stop();
  const auto asked = whileStarting.get();
  EXPECT_EQ(asked.Answer.Error(), "Cancelled.");
  EXPECT_TRUE(asked.EndedOnUi);
  EXPECT_EQ(status_.Texts(), std::vector<std::string>{"Starting the text model\u2026"});
  EXPECT_EQ(chat_.Bodies.size(), 1u);
}

TEST(ChatRecordsTest, ARequestWritesItsMembersInOrderAndNullsAsNull) {
  ChatRequest request;
  request.Messages = {ChatMessage{"system", std::nullopt}};
  request.MaxTokens = 8000;
  request.Temperature = 1;
  request.TemplateOptions.EnableThinking = true;
  EXPECT_EQ(request.ToJson(), R"({"messages":[{"role":"system","content":null}],"max_tokens":8000,"temperature":1,)"
                              R"("chat_template_kwargs":{"enable_thinking":true}})");
}

TEST(ChatRecordsTest, AReplyReadsAsAWholeDocumentWould) {
  const auto choice = [](std::optional<std::string> finish, std::optional<ChatMessage> message) {
    return std::optional<ChatChoice>(ChatChoice{std::move(finish), std::move(message)});
  };
  const auto reply = [](std::vector<std::optional<ChatChoice>> choices) {
    return std::optional<ChatReply>(ChatReply{std::move(choices)});
  };
  const ChatMessage x{std::nullopt, "x"};
  const struct {
    std::string Json;
    std::optional<ChatReply> Expected;
  } cases[] = {
      {R"({"choices":[{"finish_reason":"stop","message":{"role":"assistant","content":"x"}},null]})",
       reply({choice("stop", ChatMessage{"assistant", "x"}), std::nullopt})},
      {"{}", ChatReply{}},
      {R"({"choices":null})", ChatReply{}},
      // Members it does not know are passed over, however deep and whatever they hold.
      {R"({"id":{"choices":5},"choices":[{"index":[{"message":1}],"message":{"content":"x","tool_calls":[{}]}}],)"
       R"("usage":[[{"content":2}]]})",
       reply({choice(std::nullopt, x)})},
      // A member sent twice counts with its last value.
      {R"({"choices":5,"choices":[{"message":{"content":"x"}}]})", reply({choice(std::nullopt, x)})},
      {R"({"choices":[{"message":{"content":"x"}}],"choices":5})", std::nullopt},
      {R"({"choices":[{"message":{"content":1,"content":"x"}}]})", reply({choice(std::nullopt, x)})},
      {R"({"choices":[{"message":{"content":"x","content":null}}]})", reply({choice(std::nullopt, ChatMessage{})})},
      {R"({"choices":[{"message":{"role":2},"message":{"content":"x"}}]})", reply({choice(std::nullopt, x)})},
      {R"({"choices":[{"message":{"content":"x"},"message":null,"finish_reason":[],"finish_reason":"stop"}]})",
       reply({choice("stop", std::nullopt)})},
      // A wrong type in any choice, or anywhere in a known member, leaves no reply.
      {R"({"choices":[{"message":{"content":"x"}},{"finish_reason":[1]}]})", std::nullopt},
      {R"({"choices":[{"message":{"content":"x"}},7]})", std::nullopt},
      {R"({"choices":[{"message":{"role":{"a":1},"content":"x"}}]})", std::nullopt},
      {R"({"choices":[{"message":[]}]})", std::nullopt},
      {R"({"choices":[[]]})", std::nullopt},
      {R"([{"choices":[]}])", std::nullopt},
      {"null", std::nullopt},
      {"\"x\"", std::nullopt},
      // Only JSON, whole and alone.
      {R"({"choices":[{"message":{"content":"x"}}]} {})", std::nullopt},
      {R"({"choices":[{"message":{"content":"x"}}])", std::nullopt},
      {R"({"choices":[{"message":{"content":"\ud800"}}]})", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ChatReply::FromJson(c.Json), c.Expected) << c.Json;
}

}  // namespace
}  // namespace pelmorant
