// The fading-draw hold poll on a private Xvfb: the cost of one poll (a keymap round trip to the
// display server; wall time, as the server does part of it) and the CPU the poll's thread uses
// over 10 s of polling every 16 ms, read from /proc.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "Pelmorant.App/shell/HoldPoll.h"
#include "platform/core/Threads.h"
#include "tests/support/PrivateXServer.h"

namespace {

using pelmorant::HoldPoll;
using pelmorant::Hotkey;

HoldPoll::Setup Unblocked() {
  return {.Blocked = [] { return false; }, .OnHolding = [](bool) {}};
}

// The user and system CPU seconds of this process's thread named `name`; 0 when there is none.
double ThreadCpuSeconds(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm != pelmorant::KernelThreadName(name)) continue;
    std::string stat;
    std::getline(std::ifstream(task.path() / "stat"), stat);
    // The fields after the name, which ends at the last ')': utime and stime are the 12th and 13th.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
      if (i >= 12) ticks += std::stod(field);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return 0;
}

void BM_HoldPollOnce(benchmark::State& state) {
  pelmorant::testing::PrivateXServer server(640, 480);
  HoldPoll poll(Unblocked());
  poll.SetHotkey(Hotkey{Hotkey::kCtrl | Hotkey::kAlt, 0});
  poll.PollOnce();  // opens its connection
  for (auto _ : state) poll.PollOnce();
}
BENCHMARK(BM_HoldPollOnce)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_HoldPollTenSeconds(benchmark::State& state) {
  pelmorant::testing::PrivateXServer server(640, 480);
  for (auto _ : state) {
    HoldPoll poll(Unblocked());
    poll.SetHotkey(Hotkey{Hotkey::kCtrl | Hotkey::kAlt, 0});
    poll.Start();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    state.counters["cpu_percent_of_one_core"] = ThreadCpuSeconds("Pelmorant hold poll") / 10.0 * 100.0;
    poll.Stop();
  }
}
BENCHMARK(BM_HoldPollTenSeconds)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
