#pragma once

#include <sys/resource.h>
#include <time.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "bench/BenchUtil.h"
#include "tests/support/MediaFiles.h"
#include "tests/support/TempFolder.h"

namespace pelmorant::bench {

using pelmorant::testing::Quote;
using pelmorant::testing::RunFfmpeg;

// A folder for one benchmark run's media, removed at exit.
inline const std::filesystem::path& MediaFolder() {
  static const pelmorant::testing::TempFolder folder;
  return folder.Path();
}

// Wall-clock and processor seconds of one piece of work (processor time of all threads).
struct Cost {
  double Wall = 0;
  double Cpu = 0;
};

inline double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

inline double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The cost of `work` run in this process.
template <typename Work>
Cost Measure(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = ProcessCpuSeconds();
  work();
  return Cost{SecondsSince(start), ProcessCpuSeconds() - cpu};
}

// The cheapest of `rounds` runs of the `ffmpeg` program with `arguments` (its processor time
// from the kernel's account of ended children).
inline Cost BestFfmpegCost(const std::string& arguments, int rounds = 3) {
  Cost best{1e9, 1e9};
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = ChildrenCpuSeconds();
    RunFfmpeg(arguments);
    best.Wall = std::min(best.Wall, SecondsSince(start));
    best.Cpu = std::min(best.Cpu, ChildrenCpuSeconds() - cpu);
  }
  return best;
}

// Runs `work` once an iteration, timing it by hand; the mean wall seconds of an iteration.
template <typename Work>
double MeanManualSeconds(benchmark::State& state, Work work) {
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const double seconds = SecondsSince(start);
    total += seconds;
    state.SetIterationTime(seconds);
  }
  return total / static_cast<double>(state.iterations());
}

}  // namespace pelmorant::bench
