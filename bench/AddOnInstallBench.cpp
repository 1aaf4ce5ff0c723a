// Installing one 200 MB add-on from a server on 127.0.0.1: the store streams the file to disk,
// hashing it as it arrives, then syncs and publishes it. Printed beside the time of `sha256sum`
// over the same file (the cost of reading and hashing it once), with the process's peak memory
// during the install.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchUtil.h"
#include "model/addons/FolderAddOnStore.h"
#include "model/addons/HttpAddOnDownloads.h"
#include "platform/crypto/Sha256.h"
#include "support/LocalHttpServer.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using bench::StatusBytes;

namespace fs = std::filesystem;

constexpr std::int64_t kBigAddOnBytes = 200'000'000;

// Writing 5 to clear_refs makes the kernel lower VmHWM to the current resident size; the temporary
// stream flushes and closes before the function returns.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Fills the file from one repeated 1 MiB block. The last write is cut to what is left: 190 full
// blocks make 199,229,440 bytes, then 770,560 more reach exactly kBigAddOnBytes.
void WritePattern(const fs::path& path) {
  std::ofstream file(path, std::ios::binary);
  std::vector<char> block(1 << 20);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  for (std::int64_t left = kBigAddOnBytes; left > 0; left -= static_cast<std::int64_t>(block.size())) {
    file.write(block.data(), static_cast<std::streamsize>(std::min<std::int64_t>(left, block.size())));
  }
}

// The time includes starting the shell and the program, as pclose returns only once the command
// has ended. If popen fails, the result is close to zero.
double SecondsOfSha256sum(const fs::path& path) {
  const auto start = std::chrono::steady_clock::now();
  FILE* pipe = popen(("sha256sum '" + path.string() + "' > /dev/null").c_str(), "r");
  if (pipe != nullptr) pclose(pipe);
  return pelmorant::bench::SecondsSince(start);
}

void BM_AddOnInstall200MB(benchmark::State& state) {
  const testing::TempFolder temp;
  const fs::path source = temp / "big.bin";
  WritePattern(source);
  // The hash is taken from the file just written, so the manifest matches what the server sends.
  const AddOn addOn{"big", "Big", "v1",
                    std::make_shared<std::vector<AddOnFile>>(
                        std::vector<AddOnFile>{{"big.bin", kBigAddOnBytes, Sha256OfFile(source)}})};
  testing::LocalHttpServer server;
  server.Routes().Get("/addons/big/v1/big.bin", [&](const httplib::Request&, httplib::Response& res) {
    // The provider runs after this handler has returned, so its lambda shares ownership of the
    // open stream.
    auto file = std::make_shared<std::ifstream>(source, std::ios::binary);
    res.set_content_provider(static_cast<std::size_t>(kBigAddOnBytes), "application/octet-stream",
                             [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               // Each call sends at most 1 MiB, and httplib calls again with a
                               // later offset until the whole length is sent. The server runs in
                               // this process, so these buffers count towards the measured peak.
                               std::vector<char> piece(std::min<std::size_t>(length, 1 << 20));
                               file->seekg(static_cast<std::streamoff>(offset));
                               file->read(piece.data(), static_cast<std::streamsize>(piece.size()));
                               return sink.write(piece.data(), static_cast<std::size_t>(file->gcount()));
                             });
  });
  server.Start();
  HttpAddOnDownloads downloads(std::make_shared<const HttpClient>(), HttpAddOnDownloads::BaseAddress(server.Url("/")));
  FolderAddOnStore store(temp / "AddOns");
  const double sha256sum = SecondsOfSha256sum(source);
  std::int64_t peak = 0;
  std::int64_t before = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Removing the folder untimed makes each iteration a full install. The peak is reset after
    // that and just before the baseline is read, so earlier iterations don't raise it.
    fs::remove_all(temp / "AddOns");
    ResetPeakMemory();
    before = StatusBytes("VmRSS:");
    state.ResumeTiming();
    store.Install(addOn, downloads, nullptr, {});
    peak = std::max(peak, StatusBytes("VmHWM:"));
  }
  state.counters["before_MB"] = static_cast<double>(before) / 1e6;
  state.counters["sha256sum_s"] = sha256sum;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.SetBytesProcessed(state.iterations() * kBigAddOnBytes);
}
// Real time is used because the calling thread's processor time would miss waits for disk and
// network.
BENCHMARK(BM_AddOnInstall200MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace pelmorant
