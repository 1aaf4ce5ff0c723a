/*
 * A thread owned by the follower polls the window through a FollowedWindowReader and turns each
 * reading into a frame and a hidden flag. Report passes these to the callback only when they
 * differ from the last pair reported. The mutex covers the disposed flag, that last pair and the
 * callback itself, which is how Dispose can promise silence afterwards.
 */
#include "Pelmorant.App/services/SharedWindowFollower.h"

#include <condition_variable>
#include <exception>
#include <utility>
#include <vector>

#include "model/markup/SharedWindow.h"
#include "platform/core/Threads.h"
#include "platform/process/Programs.h"
#include "platform/screen/WindowStacking.h"

namespace pelmorant {
namespace {

InkRect ToInkRect(const ScreenArea& area) {
  return InkRect{static_cast<float>(area.X), static_cast<float>(area.Y), static_cast<float>(area.Width),
                 static_cast<float>(area.Height)};
}

// Each starts before the other ends on both axes: touching edges do not overlap.
bool Overlap(const ScreenArea& a, const ScreenArea& b) {
  // With X 0 and width 100 against X 100, the test 100 < 0 + 100 fails, so windows side by side do
  // not count.
  return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

}  // namespace

SharedWindowFollower::SharedWindowFollower(std::uint64_t window, Changed changed, Log log)
    : window_(window), changed_(std::move(changed)), log_(std::move(log)) {
  thread_ = StartNamedThread("Pelmorant Markup window follower", ThreadPriority::Normal, [this](std::stop_token stop) {
    std::optional<FollowedWindowReader> reader;
    std::mutex waitMutex;
    std::condition_variable_any wake;
    while (!stop.stop_requested()) {
      Poll(reader);
      std::unique_lock lock(waitMutex);
      // The predicate is constantly false, so the wait ends only after the period or on a stop
      // request, which spares Dispose the rest of the 100 ms.
      wake.wait_for(lock, stop, kPeriod, [] { return false; });
    }
  });
}

SharedWindowFollower::~SharedWindowFollower() { Dispose(); }

void SharedWindowFollower::Dispose() {
  {
    // The flag is set before the join so that a poll in flight reports nothing more. The lock must
    // be released first, because that poll may need it to finish.
    std::lock_guard lock(mutex_);
    disposed_ = true;
  }
  // After an earlier Dispose the thread is no longer joinable, so the destructor's call does
  // nothing more.
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

void SharedWindowFollower::Poll(std::optional<FollowedWindowReader>& reader) {
  try {
    if (!reader) reader.emplace(window_, CurrentProcessId());
    Report(reader->Read());
  } catch (const std::exception& error) {
    // A broken connection is made anew at the next poll.
    reader.reset();
    std::lock_guard lock(mutex_);
    if (disposed_ || failureLogged_) return;
    failureLogged_ = true;
    log_(std::string("Markup: following the shared window failed (retrying, logged once): ") + error.what());
  }
}

void SharedWindowFollower::Report(const FollowedWindowState& state) {
  Reported now;
  std::vector<std::string> descriptions;
  bool covered = false;
  if (state.Frame) {
    now.Frame = ToInkRect(*state.Frame);
    std::vector<InkRect> covering;
    for (const auto& above : state.Above) {
      if (above.Frame.Width <= 0 || above.Frame.Height <= 0) continue;
      covering.push_back(ToInkRect(above.Frame));
      if (Overlap(above.Frame, *state.Frame) && descriptions.size() < kMostDescriptions) {
        descriptions.push_back("'" + above.Title + "' (" + above.ClassName + ")");
      }
    }
    // A minimised window skips the cover test, so it is hidden without the log line about covering
    // windows.
    covered = !state.Minimised && SharedWindow::Covered(*now.Frame, covering);
  }
  now.Hidden = !state.Frame || state.Minimised || covered;
  std::lock_guard lock(mutex_);
  if (disposed_ || last_ == now) return;
  // Only the step from visible, or from no report yet, to covered is logged; a covered window that
  // moves still reaches the callback but adds no line.
  if (covered && (!last_ || !last_->Hidden)) {
    std::string names;
    for (const auto& description : descriptions) names += (names.empty() ? "" : ", ") + description;
    log_("Markup: the shared window is covered by " + names + "; Guests' Markup is hidden.");
  }
  last_ = now;
  changed_(now.Frame, now.Hidden);
  failureLogged_ = false;
}

}  // namespace pelmorant
