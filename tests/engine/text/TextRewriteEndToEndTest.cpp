#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "engine/text/LlamaServerTestKit.h"
#include "engine/text/LlamaTextEngine.h"
#include "engine/text/TextEngineTestKit.h"
#include "model/rewrite/TextRewriter.h"

namespace pelmorant {
namespace {

// A rewrite through the engine and the stand-in server, which answers the text upper-cased.
class TextRewriteEndToEndTest : public testing::LlamaServerTest {
 protected:
  Result<std::string> Rewrite(LlamaServer& server, const std::string& text) {
    LlamaTextEngine engine(client_, server, clock_, nullptr);
    TextRewriter rewriter(engine);
    auto promise = std::make_shared<std::promise<Result<std::string>>>();
    auto future = promise->get_future();
    ui_.Post([&] {
      auto deliver = [](TextRewriter& rewriter, std::string text, ThreadPool& ui,
                        std::shared_ptr<std::promise<Result<std::string>>> promise) -> Task<void> {
        promise->set_value(co_await rewriter.RewriteAsync(std::move(text), "", ui, {}));
      };
      StartDetached(deliver(rewriter, text, ui_, promise),
                    [promise](std::exception_ptr e) { promise->set_exception(e); });
    });
    return future.get();
  }
};

TEST_F(TextRewriteEndToEndTest, ARewriteKeepsTheOuterWhiteSpaceAndANewLaunchItsNewKey) {
  WriteModel(catalog_.Fast(), "");
  auto server = MakeServer();
  const auto first = Start(*server);
  ASSERT_TRUE(first.Ok()) << *first.Error();
  EXPECT_EQ(Rewrite(*server, "  teh cat\n"), Result<std::string>::Success("  TEH CAT\n"));
  server->Stop();
  const auto second = Start(*server);
  ASSERT_TRUE(second.Ok()) << *second.Error();
  EXPECT_NE(second.Value().ApiKey, first.Value().ApiKey);
  EXPECT_EQ(Rewrite(*server, "\tsecond"), Result<std::string>::Success("\tSECOND"));
  EXPECT_EQ(Started().size(), 2u);
}

TEST_F(TextRewriteEndToEndTest, TheChatAnswerWantsTheLaunchKey) {
  WriteModel(catalog_.Fast(), "");
  auto server = MakeServer();
  const auto started = Start(*server);
  ASSERT_TRUE(started.Ok()) << *started.Error();
  testing::FakeTextServer stale(TextEndpoint{started.Value().BaseAddress, std::string(48, '0')});
  LlamaTextEngine engine(client_, stale, clock_, nullptr);
  const auto asked = testing::AskOn(ui_, engine, TextAsk{"s", "<text>\nx\n</text>", 10, 0.3, TimeSpan(kTicksPerSecond)},
                                    "Rewriting\u2026", {})
                         .get();
  EXPECT_EQ(asked.Answer.Error(), "The text model answered 401. Try again.");
}

}  // namespace
}  // namespace pelmorant
