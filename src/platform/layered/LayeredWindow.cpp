/*
 * Runs an XcbLayeredDisplay on a thread of its own and lets other threads reach it. Open starts
 * the thread on Loop::Body and blocks on the Started promise, which Body fulfils or fails. From
 * then on Post queues work under the mutex and Close sets a flag, and both set the wake event that
 * the display's loop waits on. Window and thread share the Loop, so it stays alive for a thread
 * that outlasts Dispose.
 */
#include "platform/layered/LayeredWindow.h"

#include <atomic>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <sstream>

#include "platform/core/WakeEvent.h"
#include "platform/layered/XcbLayeredDisplay.h"

namespace pelmorant {

struct LayeredWindow::Loop : std::enable_shared_from_this<LayeredWindow::Loop> {
  Loop(LayeredWindowOptions options, std::shared_ptr<LayeredWindowHandler> handler)
      : Options(std::move(options)), Handler(std::move(handler)) {}

  // Runs what other threads posted, in order.
  void RunPosted() {
    std::deque<std::function<void()>> work;
    {
      std::lock_guard lock(Mutex);
      // The queue is swapped out so that the items run without the lock: an item may call Post
      // itself, and what it adds waits for the next wake-up.
      work.swap(Posted);
    }
    for (auto& item : work) item();
  }

  void Body() {
    std::unique_ptr<XcbLayeredDisplay> display;
    try {
      display = std::make_unique<XcbLayeredDisplay>(Options);
      // The Loop owns the handler and the handler may keep this function, so a strong pointer here
      // would make the two keep each other alive.
      const std::weak_ptr<Loop> weak = weak_from_this();
      Handler->Started(*display, [weak](std::function<void()> work) {
        if (const auto loop = weak.lock()) loop->Post(std::move(work));
      });
      display->SetTimer(Options.TimerPeriod);
    } catch (...) {
      // The windows and the connection go before the promise is failed, so nothing is left on the
      // screen when Open rethrows.
      display.reset();
      Ended();
      Started.set_exception(std::current_exception());
      return;
    }
    Started.set_value();
    try {
      display->Run(*Handler, Wake.Fd(), CloseAsked, [this] { RunPosted(); });
    } catch (...) {
      // The connection broke: the handler hears of it like any failure.
      try {
        Handler->Failed(std::current_exception());
      } catch (...) {
      }
    }
    display.reset();
    Ended();
  }

  void Post(std::function<void()> work) {
    {
      std::lock_guard lock(Mutex);
      if (Closed) return;
      Posted.push_back(std::move(work));
    }
    Wake.Set();
  }

  void Ended() {
    // Closed and the emptied queue change under one lock, so no Post can slip an item in after the
    // last run.
    std::lock_guard lock(Mutex);
    Closed = true;
    Posted.clear();
  }

  const LayeredWindowOptions Options;
  const std::shared_ptr<LayeredWindowHandler> Handler;
  WakeEvent Wake;
  std::atomic<bool> CloseAsked{false};
  std::promise<void> Started;
  std::mutex Mutex;
  std::deque<std::function<void()>> Posted;
  bool Closed = false;
};

std::unique_ptr<LayeredWindow> LayeredWindow::Open(LayeredWindowOptions options,
                                                   std::shared_ptr<LayeredWindowHandler> handler) {
  auto loop = std::make_shared<Loop>(std::move(options), std::move(handler));
  std::future<void> started = loop->Started.get_future();
  std::unique_ptr<LayeredWindow> window(new LayeredWindow(loop));
  window->thread_ = BoundedThread(loop->Options.ThreadName, ThreadPriority::Normal,
                                  [loop](std::stop_token) { loop->Body(); });
  try {
    started.get();
  } catch (...) {
    window->thread_.Join();
    throw;
  }
  return window;
}

LayeredWindow::~LayeredWindow() { Dispose(); }

void LayeredWindow::Post(std::function<void()> work) { loop_->Post(std::move(work)); }

void LayeredWindow::Close() {
  // The flag is set before the wake-up, because the loop looks at it again once woken.
  loop_->CloseAsked = true;
  loop_->Wake.Set();
}

bool LayeredWindow::Dispose(std::chrono::steady_clock::duration wait) {
  Close();
  return thread_.StopAndWait(wait);
}

double ScaleFromResources(const std::string& resources) {
  std::istringstream lines(resources);
  std::string line;
  constexpr std::string_view kKey = "Xft.dpi:";
  while (std::getline(lines, line)) {
    if (line.rfind(kKey, 0) != 0) continue;
    const char* text = line.c_str() + kKey.size();
    char* end = nullptr;
    const double dpi = std::strtod(text, &end);
    // "Xft.dpi: 144" gives 1.5. A value that is no number, not positive, or 1536 and above is
    // passed over, and the search goes on with the next line.
    if (end != text && dpi > 0 && dpi < 96 * 16) return dpi / 96;
  }
  return 1;
}

}  // namespace pelmorant
