/*
 * Waits on a named event in a thread of its own and passes what arrives to the callback, until the
 * stop descriptor ends the wait.
 */
#include "Pelmorant.App/shell/NamedEventThread.h"

#include "platform/core/Threads.h"

namespace pelmorant {

NamedEventThread::NamedEventThread(std::string threadName, NamedEvent event, Receive receive)
    : event_(std::move(event)), receive_(std::move(receive)) {
  thread_ = StartNamedThread(std::move(threadName), ThreadPriority::Normal, [this](std::stop_token) {
    for (;;) {
      const NamedEvent::Received received = event_.Wait(stop_.Fd());
      if (received.Stopped) return;
      receive_(received);
    }
  });
}

void NamedEventThread::Stop() {
  if (!thread_.joinable()) return;
  // The loop ignores the jthread's own stop token, so without this the join would not return.
  stop_.Set();
  thread_.join();
}

}  // namespace pelmorant
