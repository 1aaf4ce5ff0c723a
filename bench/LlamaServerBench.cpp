#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/text/LlamaServer.h"
#include "model/core/Task.h"
#include "model/core/ThreadPool.h"
#include "model/models/TextCatalog.h"
#include "platform/net/HttpClient.h"

namespace {

namespace fs = std::filesystem;

// A data folder and a models folder holding the stand-in server and a Fast model whose script
// makes it ready at once.
class LlamaBenchFolders {
 public:
  LlamaBenchFolders() {
    std::string pattern = (fs::temp_directory_path() / "pelmorant-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    const pelmorant::TextCatalog catalog(Models());
    const fs::path server = catalog.Runtime().Folder / "llama-server";
    fs::create_directories(server.parent_path());
    fs::copy_file(PELMORANT_FAKE_LLAMA_SERVER, server);
    fs::create_directories(catalog.Fast().File.Path.parent_path());
    std::ofstream(catalog.Fast().File.Path) << "";
  }
  ~LlamaBenchFolders() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path Models() const { return root_ / "Models"; }
  fs::path Data() const { return root_ / "Data"; }

 private:
  fs::path root_;
};

// A server over the stand-in, started from a thread that stands for the UI thread.
struct LlamaBenchServer {
  LlamaBenchFolders Folders;
  pelmorant::HttpClient Client;
  pelmorant::ThreadPool Ui{1, "Bench UI"};
  pelmorant::LlamaServer Server{pelmorant::TextCatalog(Folders.Models()), Folders.Data(), Client, false};

  bool Start(benchmark::State& state) {
    const auto result = pelmorant::SyncWait(Server.StartAsync(Ui, {}));
    if (!result.Ok()) state.SkipWithError(result.Error()->c_str());
    return result.Ok();
  }
};

// From StartAsync to the endpoint: leftover check, port, key, fork and exec, health checks.
void BM_LlamaServerStart(benchmark::State& state) {
  LlamaBenchServer bench;
  for (auto _ : state) {
    if (!bench.Start(state)) break;
    state.PauseTiming();
    bench.Server.Stop();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LlamaServerStart)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)->UseRealTime();

// Stop of a ready server: SIGKILL to its group, the wait for its end, the pid file's removal.
void BM_LlamaServerStop(benchmark::State& state) {
  LlamaBenchServer bench;
  for (auto _ : state) {
    state.PauseTiming();
    if (!bench.Start(state)) break;
    state.ResumeTiming();
    bench.Server.Stop();
  }
}
BENCHMARK(BM_LlamaServerStop)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)->UseRealTime();

}  // namespace
