#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "model/ink/InkRect.h"

namespace pelmorant {

class FollowedWindowReader;
struct FollowedWindowState;

// Follows a shared window while it is shared: every 100 ms a thread of its own reads where the
// window is and whether it is gone, minimised or covered by other windows, and reports each
// change. The change callback runs on that thread, under the follower's lock, and must not call
// back into the follower.
class SharedWindowFollower {
 public:
  // The window's frame in screen pixels (none when it is gone) and whether markup on it is hidden.
  using Changed = std::function<void(std::optional<InkRect> frame, bool hidden)>;
  using Log = std::function<void(const std::string&)>;

  // Starts following at once: the first report follows within one poll.
  SharedWindowFollower(std::uint64_t window, Changed changed, Log log);
  ~SharedWindowFollower();
  SharedWindowFollower(const SharedWindowFollower&) = delete;
  SharedWindowFollower& operator=(const SharedWindowFollower&) = delete;

  // No report follows once it returned; waits for a poll in flight. Not from the callback.
  void Dispose();

  static constexpr std::chrono::milliseconds kPeriod{100};
  // At most this many covering windows are named in the log.
  static constexpr std::size_t kMostDescriptions = 3;

 private:
  struct Reported {
    std::optional<InkRect> Frame;
    bool Hidden = false;
    friend bool operator==(const Reported&, const Reported&) = default;
  };

  void Poll(std::optional<FollowedWindowReader>& reader);
  void Report(const FollowedWindowState& state);

  const std::uint64_t window_;
  const Changed changed_;
  const Log log_;

  std::mutex mutex_;
  bool disposed_ = false;
  std::optional<Reported> last_;
  bool failureLogged_ = false;
  std::jthread thread_;
};

}  // namespace pelmorant
