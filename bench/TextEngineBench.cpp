/*
 * Times chat requests against a local HTTP server that returns a canned reply, so the figures hold
 * the client's own cost and no model's. The ask benchmark sums the wall time of engine calls, then
 * has curl post an equal body to the same server and reports both costs and their ratio. A second
 * benchmark parses the same kind of reply with no transfer at all.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bench/BenchUtil.h"
#include "engine/text/ChatRecords.h"
#include "engine/text/LlamaTextEngine.h"
#include "engine/text/TextEngineTestKit.h"
#include "model/core/Task.h"
#include "model/core/ThreadPool.h"
#include "model/time/Clock.h"
#include "model/time/Ticks.h"
#include "platform/net/HttpClient.h"
#include "support/LocalHttpServer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Also the iteration count of BM_TextEngineAsk, so both sides average over the same number of
// requests.
constexpr int kCurlRequests = 200;
const std::string kBenchKey(48, 'a');

// A reply of `tokens` words, each about one token, as the model's chat answer.
std::string ChatReplyOf(int tokens) {
  std::string content;
  // Three tokens give " the cat the". Neither word holds a quote or a backslash, so the text goes
  // into the JSON unescaped.
  for (int i = 0; i < tokens; ++i) content += i % 2 ? " cat" : " the";
  return R"({"choices":[{"finish_reason":"stop","message":{"role":"assistant","content":")" + content + R"("}}]})";
}

// `tokens` becomes the request's token limit, and the benchmark sizes the server's reply with the
// same number.
pelmorant::TextAsk BenchAsk(int tokens) {
  return pelmorant::TextAsk{"You are a writing tool.", "<text>\nteh cat\n</text>\n\nRewrite the text above.", tokens,
                            0.3, pelmorant::TimeSpan(60 * pelmorant::kTicksPerSecond)};
}

// The chat server every request of a benchmark goes to: one connection per request.
struct ChatBenchServer {
  explicit ChatBenchServer(int tokens) : Reply(ChatReplyOf(tokens)) {
    // The handler keeps `this`, so the object must stay where it was built. `Reply` is declared
    // before `Http` and therefore outlives it on destruction.
    Http.Routes().Post(pelmorant::LlamaTextEngine::kChatPath, [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(Reply, "application/json");
    });
    Http.Start();
  }
  std::string Reply;
  pelmorant::testing::LocalHttpServer Http;
};

// Seconds per request of the curl program posting the same body `kCurlRequests` times in one run,
// each with "Connection: close".
double CurlSecondsPerRequest(const ChatBenchServer& server, const std::string& body) {
  const fs::path folder = fs::temp_directory_path() / ("pelmorant-curl-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  // The temporary stream closes at the end of this statement, so the body is on disk before curl
  // runs.
  std::ofstream(folder / "body.json", std::ios::binary) << body;
  {
    // The inner block closes the config file, and so flushes it, before curl reads it.
    std::ofstream config(folder / "curl.conf");
    // The empty "Expect:" stops curl from adding its own Expect header, which could cost a wait
    // for a 100 response.
    config << "silent\nheader = \"Content-Type: application/json; charset=utf-8\"\n"
           << "header = \"Authorization: Bearer " << kBenchKey << "\"\nheader = \"Connection: close\"\n"
           << "header = \"Expect:\"\ndata-binary = \"@" << (folder / "body.json").string() << "\"\n";
    // One url line per request keeps all transfers in one process, so its start-up is spread over
    // 200 requests.
    for (int i = 0; i < kCurlRequests; ++i)
      config << "url = \"" << server.Http.Url(pelmorant::LlamaTextEngine::kChatPath) << "\"\n";
  }
  const std::string command = "curl --noproxy '*' -K '" + (folder / "curl.conf").string() + "' > /dev/null";
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  const double seconds = pelmorant::bench::SecondsSince(start);
  // Removed before the status check, so a failed run leaves no folder behind.
  fs::remove_all(folder);
  if (status != 0) throw std::runtime_error("curl failed");
  return seconds / kCurlRequests;
}

// One question through the engine to a ready server (status reports and the caller's thread
// included) beside the curl program's own posting of the same body.
void BM_TextEngineAsk(benchmark::State& state) {
  const int tokens = static_cast<int>(state.range(0));
  ChatBenchServer server(tokens);
  pelmorant::testing::FakeTextServer textServer(pelmorant::TextEndpoint{server.Http.Url(""), kBenchKey});
  pelmorant::HttpClient client;
  pelmorant::LlamaTextEngine engine(client, textServer, std::make_shared<pelmorant::SystemClock>(),
                                    std::make_shared<pelmorant::ThreadPool>(1, "Bench pool"));
  // A thread of its own, because SyncWait blocks this one while the ask is under way.
  pelmorant::ThreadPool ui(1, "Bench UI");
  const auto ask = BenchAsk(tokens);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto answer = pelmorant::SyncWait(engine.AskAsync(ask, "Rewriting\u2026", {}, ui, {}));
    seconds += pelmorant::bench::SecondsSince(start);
    if (!answer.Ok()) {
      state.SkipWithError(answer.Error()->c_str());
      break;
    }
  }
  pelmorant::ChatRequest request;
  request.Messages = {{"system", ask.System}, {"user", ask.User}};
  request.MaxTokens = ask.MaxTokens;
  request.Temperature = ask.Temperature;
  const double curl = CurlSecondsPerRequest(server, request.ToJson());
  // For example, 0.1 s over 200 asks is 500 us each; against 400 us for curl, `xCurl` is 1.25, and
  // above 1 means slower than curl.
  const double ours = seconds / static_cast<double>(state.iterations());
  state.counters["us_per_request"] = ours * 1e6;
  state.counters["curl_us_per_request"] = curl * 1e6;
  state.counters["tokens_per_s"] = tokens / ours;
  state.counters["curl_tokens_per_s"] = tokens / curl;
  state.counters["xCurl"] = ours / curl;
}
BENCHMARK(BM_TextEngineAsk)
    ->Arg(16)
    ->Arg(8000)
    ->Iterations(kCurlRequests)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The reading of one reply alone, the larger part of a long answer's request beside the transfer.
void BM_ChatReplyRead(benchmark::State& state) {
  const std::string reply = ChatReplyOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto read = pelmorant::ChatReply::FromJson(reply);
    benchmark::DoNotOptimize(read);
  }
  // At 8000 tokens the content alone is 32000 bytes, four per word.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_ChatReplyRead)->Arg(8000)->Unit(benchmark::kMicrosecond);

}  // namespace
