#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "model/settings/Hotkey.h"

namespace pelmorant {

// Notices the fading-draw combination held down: every 16 ms a thread "Pelmorant hold poll"
// compares the modifier keys down anywhere on the display with the combination, which must be
// two or three of Ctrl, Alt and Shift without a key, and matched exactly (the right Alt key never
// counts for a combination with Alt). Each change of the answer goes to `onHolding`, on that
// thread. Start and Stop belong to one thread (the UI thread).
class HoldPoll {
 public:
  struct Setup {
    // True while no hold may start: a combination is being captured, or the program quits.
    std::function<bool()> Blocked;
    std::function<void(bool holding)> OnHolding;
  };

  explicit HoldPoll(Setup setup);
  // Stops.
  ~HoldPoll();
  HoldPoll(const HoldPoll&) = delete;
  HoldPoll& operator=(const HoldPoll&) = delete;

  // The combination to watch for; any thread.
  void SetHotkey(Hotkey hotkey) { hotkey_.store(hotkey); }
  // Starts polling, the first poll at once, unless the poll runs already.
  void Start();
  bool Running() const { return thread_.joinable(); }
  // Stops polling; returns once a poll under way has ended. A hold in force is not ended.
  void Stop();

  // One poll; does nothing while another one runs. Any thread.
  void PollOnce();

 private:
  struct State;
  const std::shared_ptr<State> state_;
  std::atomic<Hotkey> hotkey_{Hotkey{}};
  std::jthread thread_;
};

}  // namespace pelmorant
