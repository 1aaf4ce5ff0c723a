/*
 * Watches the keyboard from a thread of its own and reports when a hotkey made of modifiers alone
 * begins or ends being held. Start's loop calls PollOnce about every 16 ms; the last answer in the
 * shared state turns the readings into reports on change only.
 */
#include "Pelmorant.App/shell/HoldPoll.h"

#include <bit>
#include <chrono>

#include "model/time/Ticks.h"
#include "platform/core/Threads.h"
#include "platform/hotkeys/KeyboardState.h"
#include "platform/timing/WaitableTimer.h"

namespace pelmorant {

namespace {

constexpr std::int64_t kPollInterval = TickDuration(std::chrono::milliseconds(16)).count();
constexpr std::int32_t kModifierBits = Hotkey::kAlt | Hotkey::kCtrl | Hotkey::kShift;

}  // namespace

struct HoldPoll::State {
  explicit State(Setup setup) : Blocked(std::move(setup.Blocked)), OnHolding(std::move(setup.OnHolding)) {}
  const std::function<bool()> Blocked;
  const std::function<void(bool)> OnHolding;
  // A poll is under way; the keyboard and the last answer belong to it.
  std::atomic<std::int32_t> polling{0};
  std::unique_ptr<KeyboardState> keyboard;
  bool keyboardTried = false;
  bool held = false;
};

HoldPoll::HoldPoll(Setup setup) : state_(std::make_shared<State>(std::move(setup))) {}

HoldPoll::~HoldPoll() { Stop(); }

void HoldPoll::Start() {
  if (thread_.joinable()) return;
  thread_ = StartNamedThread("Pelmorant hold poll", ThreadPriority::Normal, [this](std::stop_token stop) {
    WaitableTimer timer;
    while (!stop.stop_requested()) {
      PollOnce();
      timer.Wait(kPollInterval);
    }
  });
}

void HoldPoll::Stop() {
  if (!thread_.joinable()) return;
  // The join means the thread polls no more after Stop returns, so the destructor may free the
  // members. Never call it on the poll thread, for instance from OnHolding: a thread cannot join
  // itself.
  thread_.request_stop();
  thread_.join();
  thread_ = std::jthread();
}

void HoldPoll::PollOnce() {
  State& state = *state_;
  if (state.polling.exchange(1) != 0) return;
  const Hotkey hotkey = hotkey_.load();
  bool held = false;
  const bool holdable = hotkey.Key == 0 && (hotkey.Modifiers & ~kModifierBits) == 0 &&
                        std::popcount(static_cast<std::uint32_t>(hotkey.Modifiers)) >= 2;
  if (holdable && !state.Blocked()) {
    // The keyboard is opened once, at the first need; without one, each poll answers "not held".
    if (!state.keyboardTried) {
      state.keyboardTried = true;
      state.keyboard = KeyboardState::Open();
    }
    if (state.keyboard) {
      const KeyboardState::Held keys = state.keyboard->Read();
      // Right Alt, which is AltGr on many layouts, does not count as the hotkey's Alt.
      const bool rightAltCounts = keys.RightAlt && (hotkey.Modifiers & Hotkey::kAlt) != 0;
      // An exact match: one more modifier held down ends the hold.
      held = !rightAltCounts && keys.Modifiers == hotkey.Modifiers;
    }
  }
  if (held != state.held) {
    state.held = held;
    state.OnHolding(held);
  }
  state.polling.store(0);
}

}  // namespace pelmorant
