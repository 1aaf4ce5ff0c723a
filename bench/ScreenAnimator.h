#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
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

}  // namespace pelmorant::bench
