/*
 * Serialises use of one display connection behind a mutex, and builds a blocking retry on top of
 * the interface. Each call takes the lock for itself, so other threads can use the connection
 * while BringBack sleeps.
 */
#include "engine/text/ForegroundWindow.h"

#include <chrono>
#include <thread>

namespace pelmorant {

ForegroundWindow::ForegroundWindow() : window_(ActiveWindow::Open()) {}

ForegroundWindow::~ForegroundWindow() = default;

std::optional<FrontWindow> ForegroundWindow::Front() {
  std::lock_guard lock(mutex_);
  return window_ ? window_->Read() : std::nullopt;
}

bool ForegroundWindow::HoldsFocus(std::uint32_t window) {
  std::lock_guard lock(mutex_);
  return window_ && window_->HoldsFocus(window);
}

bool ForegroundWindow::Activate(std::uint32_t window) {
  std::lock_guard lock(mutex_);
  return window_ && window_->Activate(window);
}

bool BringBack(IForeground& foreground, std::uint32_t window) {
  constexpr auto kStep = std::chrono::milliseconds(20);
  constexpr auto kLimit = std::chrono::milliseconds(500);
  const auto start = std::chrono::steady_clock::now();
  foreground.Activate(window);
  // Activate's result is ignored; only holding the focus counts. Focus is tested before the clock,
  // so a window that gains it during the last sleep still returns true.
  while (!foreground.HoldsFocus(window)) {
    if (std::chrono::steady_clock::now() - start >= kLimit) return false;
    std::this_thread::sleep_for(kStep);
    foreground.Activate(window);
  }
  return true;
}

}  // namespace pelmorant
