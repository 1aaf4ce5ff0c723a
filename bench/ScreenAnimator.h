#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/TestDesktop.h"

namespace pelmorant::bench {

// The processor time (user and system) of RUSAGE_SELF or RUSAGE_CHILDREN so far, in seconds.
inline double ProcessorSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A child process that repaints a full-screen window of the display in DISPLAY in a new colour
// 30 times a second until it is killed.
inline pid_t StartScreenAnimator(int width, int height) {
  const pid_t child = fork();
  if (child != 0) return child;
  testing::TestDesktop desktop;
  const xcb_window_t window = desktop.Make(width, height, false, 0, 0, 0);
  desktop.Map(window);
  for (std::uint32_t step = 0;; ++step) {
    desktop.Fill(window, (step * 0x0F0703u) & 0xFFFFFFu);
    desktop.Sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
}

// Runs `command` through the shell: the processor seconds its processes took, none when it failed.
inline std::optional<double> CommandProcessorSeconds(const std::string& command) {
  const double before = ProcessorSeconds(RUSAGE_CHILDREN);
  if (std::system(command.c_str()) != 0) return std::nullopt;
  return ProcessorSeconds(RUSAGE_CHILDREN) - before;
}

// Ends the animator and reports our processor seconds beside ffmpeg's for the same display.
inline void ReportAgainstFfmpeg(benchmark::State& state, pid_t animator, double ours, double theirs) {
  kill(animator, SIGKILL);
  waitpid(animator, nullptr, 0);
  state.counters["oursCpuSeconds"] = ours;
  state.counters["ffmpegCpuSeconds"] = theirs;
  state.counters["xFfmpeg"] = ours / theirs;
}

}  // namespace pelmorant::bench
