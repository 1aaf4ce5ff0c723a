/*
 * Compares the processor time two relay programs spend on the same load. Each program runs as a
 * child process whose printed port tells the session where to connect; the session opens a room as
 * host, lets the guests in, then sends texts and pictures at a fixed pace. Connection callbacks
 * pass the room code and the admissions to the waiting set-up through a shared, mutex-guarded
 * signal. The load starts only after every guest is admitted, and the relay's CPU time is read
 * just before and after it.
 */
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/markup/MarkupRelayClient.h"
#include "model/core/Task.h"

extern char** environ;

namespace pelmorant::bench {
namespace {

constexpr int kRelayBenchGuests = 11;
constexpr int kRelayBenchTextsPerSecond = 30;
constexpr int kRelayBenchPicturesPerSecond = 5;
constexpr std::size_t kRelayBenchPictureBytes = 150'000;

// A relay program started with `argv`, which prints "... listening on port N" first.
class RelayBenchServer {
 public:
  explicit RelayBenchServer(std::vector<std::string> argv) {
    std::vector<char*> words;
    // argv is taken by value, so these pointers stay valid until the spawn call has returned; the
    // array must end in a null pointer.
    for (auto& word : argv) words.push_back(word.data());
    words.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int spawned = posix_spawnp(&pid_, words[0], &actions, nullptr, words.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end, or the read below would never see end of
    // file when the child exits without printing a line.
    close(out[1]);
    std::string line;
    char c;
    while (spawned == 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    const auto at = line.rfind("port ");
    if (spawned != 0 || at == std::string::npos) throw std::runtime_error("the relay did not start: " + line);
    // For "listening on port 4567" the match starts at "port ", and the text five characters on is
    // "4567".
    port_ = std::stoi(line.substr(at + 5));
  }
  ~RelayBenchServer() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  int Port() const { return port_; }
  // User and system CPU time the process has used so far, in seconds.
  double CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may itself hold spaces or brackets, so parsing starts two
    // characters after the last ')', at field 3. The loop reads fields 3 to 13, leaving utime and
    // stime next; at 100 ticks a second, 250 and 50 ticks give 3 seconds.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i < 14; ++i) fields >> field;  // up to utime, the 14th field
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// Counts what arrived, for the set-up to wait on.
struct RelayBenchSignal {
  std::mutex Mutex;
  std::condition_variable Changed;
  int Admitted = 0;
  std::string Code;

  template <typename Predicate>
  void Wait(Predicate predicate) {
    std::unique_lock lock(Mutex);
    // The predicate runs with the mutex held; thirty seconds without it coming true ends the
    // set-up with an exception.
    if (!Changed.wait_for(lock, std::chrono::seconds(30), predicate)) throw std::runtime_error("set-up stalled");
  }
  template <typename Change>
  void Update(Change change) {
    {
      std::lock_guard lock(Mutex);
      change();
    }
    Changed.notify_all();
  }
};

// Appends 20 coordinate pairs and the closing brackets, 281 characters, so the prefix must leave
// an array and its object open.
std::string RelayBenchPoints(const char* prefix) {
  std::string text = prefix;
  for (int i = 0; i < 20; ++i) text += std::string(i > 0 ? "," : "") + "0.1234,0.5678";
  return text + "]}";
}

// One session of a host and 11 guests through the relay on `port`: every party sends 30 texts a
// second, the host 5 pictures of 150 KB a second, each guest answers every picture with "got".
// Returns the relay's CPU seconds over `seconds` of that load.
double RelayBenchSession(const RelayBenchServer& server, int seconds) {
  MarkupRelayClient client(*WebAddress::Parse("ws://127.0.0.1:" + std::to_string(server.Port())),
                           [](const std::string&) {});
  auto signal = std::make_shared<RelayBenchSignal>();
  // The callback needs the connection that HostAsync has yet to return, so it reaches it through
  // this holder, filled before any guest joins.
  auto hostHolder = std::make_shared<std::shared_ptr<IMarkupConnection>>();
  auto host =
      SyncWait(client.HostAsync(
                   [signal, hostHolder](std::string text) {
                     if (text.starts_with(R"({"t":"room")")) {
                       const auto at = text.find(R"("code":")") + 8;
                       signal->Update([&] { signal->Code = text.substr(at, 6); });
                     } else if (text.starts_with(R"({"t":"join","from":)")) {
                       // The matched prefix is 19 characters; atoi reads the digits after it and
                       // stops at the first other character.
                       const int from = std::atoi(text.c_str() + 19);
                       (*hostHolder)
                           ->Send(R"({"t":"allow","to":)" + std::to_string(from) + R"(,"color":1,"rgb":"#FFD60A"})");
                     }
                   },
                   [](std::string) {}, {}))
          .Value();
  *hostHolder = host;
  signal->Wait([&] { return !signal->Code.empty(); });
  std::vector<std::shared_ptr<IMarkupConnection>> guests;
  for (int i = 0; i < kRelayBenchGuests; ++i) {
    auto holder = std::make_shared<std::shared_ptr<IMarkupConnection>>();
    auto guest = SyncWait(client.JoinAsync(
                              signal->Code,
                              [signal](std::string text) {
                                if (text.starts_with(R"({"t":"allow")")) signal->Update([&] { ++signal->Admitted; });
                              },
                              [holder](std::vector<std::uint8_t>) { (*holder)->Send(R"({"t":"got"})"); },
                              [](std::int32_t) {}, {}))
                     .Value();
    *holder = guest;
    guest->Send(R"({"t":"join","name":"Guest","v":1})");
    guests.push_back(guest);
  }
  signal->Wait([&] { return signal->Admitted == kRelayBenchGuests; });

  const std::string hostText = RelayBenchPoints(R"({"t":"pts","from":0,"id":1,"p":[)");
  const std::string guestText = RelayBenchPoints(R"({"t":"pts","id":1,"p":[)");
  const std::vector<std::uint8_t> picture(kRelayBenchPictureBytes, 0x5A);
  const double before = server.CpuSeconds();
  auto next = std::chrono::steady_clock::now();
  const int ticks = seconds * kRelayBenchTextsPerSecond;
  for (int tick = 0; tick < ticks; ++tick) {
    host->Send(hostText);
    for (auto& guest : guests) guest->Send(guestText);
    if (tick % (kRelayBenchTextsPerSecond / kRelayBenchPicturesPerSecond) == 0) host->SendPicture(picture);
    // The step is 33 ms by integer division, so 300 ticks last 9.9 seconds. Adding to a fixed
    // schedule rather than sleeping a set time keeps slow sends from stretching the load.
    next += std::chrono::milliseconds(1000 / kRelayBenchTextsPerSecond);
    std::this_thread::sleep_until(next);
  }
  // Read before the connections are disposed, so closing them is not counted.
  const double used = server.CpuSeconds() - before;
  for (auto& guest : guests) guest->Dispose();
  host->Dispose();
  return used;
}

int RelayBenchSeconds() {
  const char* seconds = std::getenv("PELMORANT_RELAY_BENCH_SECONDS");
  return seconds != nullptr ? std::max(1, std::atoi(seconds)) : 10;
}

// The relay's CPU time for the session against that of the small Node relay doing the same
// routing: the goal is a ratio of at most 1.
void BM_RelayBench(benchmark::State& state) {
  const int seconds = RelayBenchSeconds();
  for (auto _ : state) {
    const RelayBenchServer relay(
        {PELMORANT_RELAY_PROGRAM, "--listen", "127.0.0.1:0", "--public-url", "http://127.0.0.1"});
    const double relayCpu = RelayBenchSession(relay, seconds);
    // The first relay still runs here, its session closed, but CPU time is read per process, so it
    // adds nothing to this figure.
    const RelayBenchServer node({"node", PELMORANT_BENCH_FILES "/RelayBenchNode.js"});
    const double nodeCpu = RelayBenchSession(node, seconds);
    state.counters["relay_cpu_s"] = relayCpu;
    state.counters["node_cpu_s"] = nodeCpu;
    state.counters["xNode"] = relayCpu / nodeCpu;
  }
}
BENCHMARK(BM_RelayBench)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace pelmorant::bench
