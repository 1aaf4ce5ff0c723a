// The rewrite hotkey's whole road on a private Xvfb, from the hotkey's call until the app in front
// ("textpeer", "hello world" selected) shows the rewrite and the user's clipboard is back, beside
// a script of command-line tools doing the same road in the same run: `xdotool key ctrl+c`,
// `xclip -o`, `curl` to a local chat server that answers at once, `xclip -i`, `xdotool key ctrl+v`,
// until the app shows the rewrite. The script opens no window and leaves the rewrite on the
// clipboard; ours reads the focused field, shows its window and puts the user's clipboard back.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/text/LlamaTextEngine.h"
#include "tests/support/AccessibilitySession.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/LocalHttpServer.h"

namespace {

using pelmorant::testing::CommandOutput;
using pelmorant::testing::TextPeer;

constexpr int kRounds = 20;

// The user's own clipboard, held by xclip until another owner takes it.
void OfferUserClipboard() {
  CommandOutput("printf %s 'the user text' | xclip -selection clipboard -i >/dev/null 2>&1");
}

// The times of `name` lines ("first MS", "round MS") the road program printed, in milliseconds.
std::vector<double> Times(const std::string& out, const std::string& name) {
  std::istringstream lines(out);
  std::vector<double> times;
  for (std::string word, value; lines >> word >> value;) {
    if (word == name) times.push_back(std::stod(value));
  }
  return times;
}

// Our road, each iteration one round of one run of the road program (its first round, which also
// starts the language-model server and makes the first window, is "firstMs").
void BM_RewriteRoadX11(benchmark::State& state) {
  pelmorant::testing::AccessibilitySession session;
  OfferUserClipboard();
  const std::string out = CommandOutput(std::string(PELMORANT_REWRITE_ROAD) + " " + std::to_string(kRounds));
  const std::vector<double> first = Times(out, "first"), rounds = Times(out, "round");
  if (first.size() != 1 || rounds.size() != kRounds) {
    state.SkipWithError(("the road failed: " + out).c_str());
    return;
  }
  auto round = rounds.begin();
  for (auto _ : state) state.SetIterationTime(*round++ / 1e3);
  state.counters["firstMs"] = first.front();
  state.counters["minMs"] = *std::min_element(rounds.begin(), rounds.end());
  state.counters["maxMs"] = *std::max_element(rounds.begin(), rounds.end());
}
BENCHMARK(BM_RewriteRoadX11)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

// A chat server that answers every request at once with its last message upper-cased.
struct ShoutingChatServer {
  ShoutingChatServer() {
    Http.Routes().Post(pelmorant::LlamaTextEngine::kChatPath, [](const httplib::Request& req, httplib::Response& res) {
      std::string text = nlohmann::json::parse(req.body)["messages"].back().value("content", "");
      std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
      const nlohmann::json reply = {
          {"choices", {{{"finish_reason", "stop"}, {"message", {{"role", "assistant"}, {"content", text}}}}}}};
      res.set_content(reply.dump(), "application/json");
    });
    Http.Start();
  }
  pelmorant::testing::LocalHttpServer Http;
};

void BM_RewriteRoadWithTools(benchmark::State& state) {
  pelmorant::testing::PrivateXServer x;
  OfferUserClipboard();
  ShoutingChatServer server;
  const std::string script =
      R"sh(xdotool key ctrl+c && text=$(xclip -selection clipboard -o) && )sh"
      R"sh(curl -s --noproxy '*' -H 'Content-Type: application/json' )sh"
      R"sh(--data-binary "{\"messages\":[{\"role\":\"user\",\"content\":\"$text\"}]}" ')sh" +
      server.Http.Url(pelmorant::LlamaTextEngine::kChatPath) +
      R"sh(' | sed -n 's/.*"content":"\([^"]*\)".*/\1/p' | tr -d '\n' | )sh"
      R"sh(xclip -selection clipboard -i >/dev/null 2>&1 && xdotool key ctrl+v)sh";
  for (auto _ : state) {
    state.PauseTiming();
    auto peer = std::make_unique<TextPeer>(std::vector<std::string>{"--text", "hello world", "--selected"});
    state.ResumeTiming();
    CommandOutput(script);
    if (!peer->Shows("HELLO WORLD")) state.SkipWithError("the app did not show the rewrite");
    state.PauseTiming();
    peer.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RewriteRoadWithTools)->Iterations(kRounds)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
