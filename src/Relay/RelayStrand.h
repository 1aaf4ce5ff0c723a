#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace pelmorant {

// Runs the work posted to it one piece at a time, in the order posted, on the I/O threads that
// post it: work posted while none runs runs at once on the posting thread, which then also runs
// whatever other threads post meanwhile. So one session's messages stay in order while other
// sessions run in parallel, and no thread ever waits for another's work.
class RelayStrand {
 public:
  void Post(std::function<void()> work);

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> waiting_;
  bool running_ = false;
};

}  // namespace pelmorant
