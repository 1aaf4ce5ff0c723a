#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/screen/ScreenTarget.h"
#include "platform/desktop/CaptureExclusion.h"
#include "platform/screen/ScreenArea.h"

namespace pelmorant {

class LayeredWindow;

// One Markup card on the shared display: a dark rounded card with a line or two of text and a
// row of buttons, above every window, never focused, with a hand pointer, on a layered window of
// its own. Used on the UI thread; a released button's index reaches the click callback there.
class MarkupCardWindow {
 public:
  // What all cards of a run share: the UI thread's queue (any thread), the log, the desktop's
  // capture exclusion, and whether a refused exclusion was logged already (once a run).
  struct Shell {
    std::function<void(std::function<void()>)> PostToUi;
    std::function<void(const std::string&)> Log;
    std::shared_ptr<CaptureExclusion> Exclusion;
    std::shared_ptr<std::atomic<bool>> RefusalLogged = std::make_shared<std::atomic<bool>>(false);
  };
  using Clicked = std::function<void(std::int32_t button)>;

  static constexpr const char* kClassPrefix = "Pelmorant.MarkupCard.";
  static constexpr std::int32_t kMargin = 16;

  // Makes no window yet; its class is kClassPrefix + `suffix`.
  MarkupCardWindow(std::string suffix, std::string title, Clicked clicked, Shell shell);
  ~MarkupCardWindow();
  MarkupCardWindow(const MarkupCardWindow&) = delete;
  MarkupCardWindow& operator=(const MarkupCardWindow&) = delete;

  // Shows the card on the monitor of that area (none: the primary one), at the bottom right of
  // its work area, or at place `index` of the stack at its top centre; nothing when it shows the
  // same already. Throws what failed: PlatformError "Connecting to the display for the Markup
  // card failed: ..." or "Creating the Markup card's window failed: ...", or "Could not find the
  // shared display for the Markup card".
  void Show(const std::string& text, const std::vector<std::string>& buttons, const std::optional<ScreenArea>& monitor,
            bool stacked, std::int32_t index);
  // Closes the window; the next Show opens a new one. Clicks not yet delivered are dropped.
  void Hide();
  void Dispose() { Hide(); }

  // The window's id while it shows (for tests and the desktop).
  std::optional<std::uintptr_t> WindowId() const;

  // The monitor of a shared target: for a display, the one nearest the centre of its area; for
  // a window, the one nearest the centre of `window` (none when it is gone). Throws PlatformError
  // when the display server cannot be reached.
  static std::optional<ScreenArea> MonitorOf(std::uint64_t window, const ScreenTarget& target);

  class Card;  // the window's state on its thread

 private:
  const std::string className_;
  const std::string title_;
  const Clicked clicked_;
  const Shell shell_;
  std::shared_ptr<Card> card_;
  std::unique_ptr<LayeredWindow> window_;
  std::string key_;
  // Shared with the clicks posted to the UI thread: false once the window they came from went.
  std::shared_ptr<bool> open_;
};

}  // namespace pelmorant
