#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/NamedEvent.h"
#include "platform/core/WakeEvent.h"

namespace pelmorant {

// A named thread that waits on a named event and hands everything it receives (sets and
// commands) to a callback on that thread, which posts what the UI thread must do. Stop wakes
// it through its stop descriptor and joins it, so it never outlives its owner.
class NamedEventThread {
 public:
  using Receive = std::function<void(const NamedEvent::Received&)>;

  NamedEventThread(std::string threadName, NamedEvent event, Receive receive);
  ~NamedEventThread() { Stop(); }
  NamedEventThread(const NamedEventThread&) = delete;
  NamedEventThread& operator=(const NamedEventThread&) = delete;

  // Ends the thread and waits for it; later calls do nothing.
  void Stop();

 private:
  NamedEvent event_;
  const Receive receive_;
  WakeEvent stop_;
  std::jthread thread_;
};

}  // namespace pelmorant
