#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

#include "engine/feed/OutputFeedSection.h"
#include "model/time/Clocks.h"
#include "model/timing/FrameClock.h"
#include "model/timing/FramePacing.h"
#include "platform/timing/WaitableTimer.h"
#include "support/PatternFrames.h"

namespace pelmorant::testing {

// A child process that writes pattern frame 1, 2, 3, ... into `section` with the UTC time as
// timestamp until the parent lets it go: either 30 times a second, or racing in bursts of four
// back-to-back frames with a millisecond between bursts (so that some reads fall in a pause).
class ForkedWriter {
 public:
  enum class Pace { ThirtyPerSecond, Bursts };

  ForkedWriter(OutputFeedSection& section, const PatternFrames& frames, Pace pace) {
    int ready[2], stop[2];
    // Close-on-exec, so that a program the test starts holds no end and the child sees the end.
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(stop, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      close(ready[0]);
      close(stop[1]);
      RunChild(section, frames, pace, ready[1], stop[0]);
    }
    close(ready[1]);
    close(stop[0]);
    stop_ = stop[1];
    // The child reports its first frame; a child that died closes the pipe instead.
    char byte = 0;
    started_ = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
  }

  ~ForkedWriter() { Stop(); }

  bool Started() const { return started_; }

  // Lets the child finish its frame and waits until it has exited.
  void Stop() {
    if (pid_ <= 0) return;
    close(stop_);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  [[noreturn]] static void RunChild(OutputFeedSection& section, const PatternFrames& frames, Pace pace, int ready,
                                    int stop) {
    // Paced the way the engine's tick is: a frame clock of 333,333 ticks and the waitable timer.
    WaitableTimer timer;
    FrameClock clock(MonotonicTicks(), 333'333);
    pollfd stopped{stop, POLLIN, 0};
    for (std::uint64_t k = 1;; ++k) {
      if (pace == Pace::ThirtyPerSecond) {
        WaitForNextFrame(clock, MonotonicTicks, [&](std::int64_t ticks) { timer.Wait(ticks); }, {});
      }
      section.Write(frames.Frame(k), UtcNowTicks());
      if (k == 1) {
        const char byte = 1;
        if (write(ready, &byte, 1) != 1) _exit(2);
        close(ready);
      }
      const bool burstEnds = pace == Pace::Bursts && k % 4 == 0;
      if (poll(&stopped, 1, burstEnds ? 1 : 0) != 0) _exit(0);
    }
  }

  pid_t pid_ = -1;
  int stop_ = -1;
  bool started_ = false;
};

}  // namespace pelmorant::testing
