#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchEngine.h"
#include "bench/BenchUtil.h"
#include "bench/MarkupBenchMessages.h"
#include "model/markup/MarkupSession.h"
#include "support/FakeMarkupRelay.h"
#include "support/MarkupSessionScript.h"
#include "support/RunTask.h"
#include "support/TempFolder.h"

namespace pelmorant::bench {
namespace {

using testing::FromGuest;

// The messages that leave two guests let in with 48,999 points held by the first.
std::vector<std::string> HeldMarkup() {
  std::vector<std::string> messages;
  for (std::int32_t id = 1; id <= 2; ++id) {
    messages.push_back(FromGuest(id, "\"t\":\"join\",\"name\":\"Guest " + std::to_string(id) + "\",\"v\":1"));
  }
  const auto add = [&](const std::string& message) { messages.push_back(message); };
  for (std::int32_t id = 1; id <= 5; ++id) {
    const std::size_t points = id == 5 ? 8'999 : 10'000;
    add(FromGuest(1, testing::Down(id)));
    for (std::size_t sent = 1; sent < points; sent += 1'000) {
      add(FromGuest(1, testing::Pts(id, std::min<std::size_t>(1'000, points - sent))));
    }
    add(FromGuest(1, testing::Up(id)));
  }
  return messages;
}

// The host's view model reading one guest "pts" of 1,000 points with 50,000 points held, as the
// relay's thread delivers it, with the Screen Ink events it raises; against the host session's
// own Receive and Markup of the same messages. Each round starts and clears the stroke, so the
// held points stay the same.
void BM_MarkupViewModelReceivePts(benchmark::State& state) {
  testing::TempFolder folder;
  BenchViewModel bench(folder.Path());
  const auto relay = std::make_shared<testing::FakeMarkupRelay>(*bench.Ui);
  bench.Vm->SetMarkupServices(relay, nullptr);
  testing::RunToEnd(bench.Vm->StartMarkupAsync(), [&](const std::function<bool()>& done) { bench.Ui->RunUntil(done); });
  const MarkupTextReceived& fromRelay = relay->Last().Text;
  std::size_t strokes = 0;
  bench.Vm->GuestMarkupChanged.Subscribe([&](const GuestList<GuestStroke>& markup) { strokes = markup->size(); });
  bench.Vm->GuestMomentsArrived.Subscribe([](const GuestMoments& moments) { benchmark::DoNotOptimize(moments); });
  fromRelay(R"({"t":"room","code":"ABC234","link":"https://relay/j/ABC234"})");
  const std::vector<std::string> held = HeldMarkup();
  fromRelay(held[0]);
  fromRelay(held[1]);
  bench.Ui->RunPending();
  bench.Vm->AllowGuest(1);
  bench.Vm->AllowGuest(2);
  for (std::size_t index = 2; index < held.size(); ++index) fromRelay(held[index]);
  bench.Ui->RunPending();

  const std::string down = FromGuest(2, testing::Down(1));
  const std::string pts = SpreadGuestPts(2, 1);
  const std::string clear = FromGuest(2, R"("t":"clear")");
  const auto work = [&] {
    fromRelay(down);
    fromRelay(pts);
    fromRelay(clear);
    bench.Ui->RunPending();
  };
  for (auto _ : state) work();
  if (strokes != 5) state.SkipWithError("the guests' strokes did not arrive");

  MarkupSession session(InkColor::Red);
  for (std::size_t index = 0; index < held.size(); ++index) {
    session.Receive(held[index], testing::kSessionT0);
    if (index == 1) {
      session.Allow(1);
      session.Allow(2);
    }
  }
  ReportRatio(state, "xSession", work, [&] { HostSessionRound(session, down, pts, clear); });
}
BENCHMARK(BM_MarkupViewModelReceivePts)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmorant::bench
