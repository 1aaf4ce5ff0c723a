#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pelmorant::bench {

// A memory figure of /proc/self/status in bytes: "VmRSS:" now, "VmHWM:" the peak since the last
// ResetPeakMemory.
inline std::int64_t StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(field.size())) * 1024;
  }
  return 0;
}

inline constexpr std::size_t kNv12FrameBytes = 3'110'400;

// How a pixel benchmark meets its buffers. Hot: the same buffers every iteration, so they stay
// in cache. Cold: a ring of buffer sets larger than the last-level cache, cycled one set an
// iteration, so every frame comes from memory as it does in a pipeline paced at 30 fps.
enum class Regime { Hot, Cold };

inline const char* RegimeName(Regime regime) { return regime == Regime::Hot ? "hot" : "cold"; }

// Bytes of the largest cache level: from sysfs where it lists the caches, else from sysconf.
inline std::size_t LastLevelCacheBytes() {
  std::size_t largest = 0;
  const std::filesystem::path caches = "/sys/devices/system/cpu/cpu0/cache";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(caches, error)) {
    std::ifstream file(entry.path() / "size");
    std::size_t size = 0;
    char unit = 0;
    if (!(file >> size)) continue;
    if (file >> unit) size *= unit == 'M' ? 1024 * 1024 : unit == 'K' ? 1024 : 1;
    largest = std::max(largest, size);
  }
  if (largest == 0) {
    for (int name : {_SC_LEVEL3_CACHE_SIZE, _SC_LEVEL2_CACHE_SIZE}) {
      const long size = sysconf(name);
      if (size > 0) largest = std::max(largest, static_cast<std::size_t>(size));
    }
  }
  return largest > 0 ? largest : std::size_t{64} << 20;
}

// Buffer sets a benchmark cycles through: one when hot; when cold, enough sets of `setBytes`
// bytes to hold the last-level cache and a bit more, so no set is still cached when it comes round.
inline int SetsFor(Regime regime, std::size_t setBytes) {
  if (regime == Regime::Hot) return 1;
  return static_cast<int>(LastLevelCacheBytes() / std::max<std::size_t>(setBytes, 1)) + 2;
}

// `count` copies of what `make` returns: the buffer sets of one benchmark.
template <typename Set, typename Make>
std::vector<Set> MakeSets(int count, Make make) {
  std::vector<Set> sets;
  sets.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) sets.push_back(make());
  return sets;
}

// Wall seconds from `start`, a reading of the steady clock, until now.
inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor seconds of the calling thread: what Google Benchmark's times and rates use.
inline double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The mean seconds of `iterations` memcpys of `bytes`, measured like the work: the same number
// of iterations, in the same regime, on the same clock.
inline double MemcpyMeanSeconds(std::size_t bytes, Regime regime, std::int64_t iterations) {
  struct Copy {
    std::vector<unsigned char> Source, Destination;
  };
  auto sets = MakeSets<Copy>(SetsFor(regime, 2 * bytes), [&] {
    return Copy{std::vector<unsigned char>(bytes, 1), std::vector<unsigned char>(bytes, 2)};
  });
  const double start = ThreadSeconds();
  for (std::int64_t i = 0; i < iterations; ++i) {
    Copy& set = sets[static_cast<std::size_t>(i) % sets.size()];
    std::memcpy(set.Destination.data(), set.Source.data(), bytes);
    benchmark::DoNotOptimize(set.Destination.data());
    benchmark::ClobberMemory();
  }
  return (ThreadSeconds() - start) / static_cast<double>(std::max<std::int64_t>(iterations, 1));
}

// Records the routine's mean cost per iteration as a multiple of the mean memcpy of `bytes`
// measured the same way (see MemcpyMeanSeconds), in the counter "xMemcpy", and the regime in
// the label. Call after the timing loop.
inline void ReportRatioToMemcpy(benchmark::State& state, std::size_t bytes, Regime regime) {
  const double memcpySeconds = MemcpyMeanSeconds(bytes, regime, static_cast<std::int64_t>(state.iterations()));
  state.counters["xMemcpy"] = benchmark::Counter(memcpySeconds * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(RegimeName(regime));
}

// Runs `body(set)` once an iteration, cycling through the sets `make()` returns (as many as the
// regime needs of `setBytes` bytes each), then reports the work as `bytes` processed and its
// ratio to a memcpy of those bytes. The sets are freed before the memcpy is measured.
template <typename Make, typename Body>
void RunOverSets(benchmark::State& state, Regime regime, std::size_t setBytes, std::size_t bytes, Make make,
                 Body body) {
  {
    auto sets = MakeSets<decltype(make())>(SetsFor(regime, setBytes), make);
    std::size_t next = 0;
    for (auto _ : state) {
      body(sets[next]);
      benchmark::ClobberMemory();
      next = next + 1 == sets.size() ? 0 : next + 1;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
  ReportRatioToMemcpy(state, bytes, regime);
}

// A counter of the mean time per iteration as a share of one core at 30 iterations a second,
// in percent: 3,000 x the mean seconds.
inline benchmark::Counter PercentOfACoreAt30Fps(const benchmark::State& state) {
  return benchmark::Counter(static_cast<double>(state.iterations()) / 3000.0,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The regime of a benchmark registered for both (argument `index` "cold": 0 or 1).
inline Regime RegimeOf(const benchmark::State& state, std::size_t index = 0) {
  return state.range(index) == 0 ? Regime::Hot : Regime::Cold;
}

// Registers a benchmark without other arguments for both regimes.
inline void HotAndCold(benchmark::internal::Benchmark* benchmark) { benchmark->ArgName("cold")->Arg(0)->Arg(1); }

// Processor seconds one call of `work` takes (best of a few runs of 20 calls). Processor time, not
// wall time: on a shared machine the wall clock mostly measures the other programs.
template <typename Work>
inline double BestSeconds(const Work& work) {
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    const std::clock_t start = std::clock();
    for (int i = 0; i < 20; ++i) work();
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / 20;
    if (seconds < best) best = seconds;
  }
  return best;
}

// Records the best processor time of `work` in microseconds ("us") and as a multiple of the best
// time of `anchor` (the counter `name`). Both are timed here, side by side and best of a few runs,
// so that a busy machine disturbs the ratio as little as it can.
template <typename Work, typename Anchor>
void ReportRatio(benchmark::State& state, const char* name, const Work& work, const Anchor& anchor) {
  double workSeconds = 1e9, anchorSeconds = 1e9;
  for (int round = 0; round < 3; ++round) {
    workSeconds = std::min(workSeconds, BestSeconds(work));
    anchorSeconds = std::min(anchorSeconds, BestSeconds(anchor));
  }
  state.counters["us"] = workSeconds * 1e6;
  state.counters[name] = workSeconds / anchorSeconds;
}

}  // namespace pelmorant::bench
