/*
 * Shows a Markup card in a layered window that has its own thread, and reports clicks on its
 * buttons to the UI. Show opens the window when there is none, posts the drawing to the card's
 * thread and waits for the outcome, so drawing errors reach its caller. Clicks travel the other
 * way, posted to the UI with a shared open flag that Hide clears, so a click still queued when the
 * card goes away is dropped.
 */
#include "Pelmorant.App/windows/MarkupCardWindow.h"

#include <cmath>
#include <cstring>
#include <future>
#include <stdexcept>

#include "Pelmorant.App/windows/MarkupCardRenderer.h"
#include "model/core/ExceptionText.h"
#include "platform/layered/LayeredWindow.h"
#include "platform/screen/DisplayList.h"

namespace pelmorant {

// What one Show asks of the card's thread.
struct MarkupCardRequest {
  std::string Text;
  std::vector<std::string> Buttons;
  // Must equal a listed monitor's area exactly; without a value the first listed monitor is used.
  std::optional<ScreenArea> Monitor;
  bool Stacked = false;
  // The card's place in the stack from the top, used only when Stacked is set.
  std::int32_t Index = 0;
};

class MarkupCardWindow::Card final : public LayeredWindowHandler {
 public:
  Card(Clicked clicked, Shell shell, std::shared_ptr<bool> open)
      : clicked_(std::move(clicked)), shell_(std::move(shell)), open_(std::move(open)) {}

  void Started(LayeredDisplay& display, LayeredPost) override {
    display_ = &display;
    windowId_ = display.WindowId(LayeredDisplay::kMain);
    // Having no exclusion service counts as a refusal too. The exchange lets just the first
    // refusal through to the log among all cards that share the flag.
    const bool excluded = shell_.Exclusion && shell_.Exclusion->Exclude(windowId_);
    if (!excluded && !shell_.RefusalLogged->exchange(true)) {
      Log("The Markup card could not be kept out of captures (the X server cannot keep windows out of captures).");
    }
  }

  // Draws the card where the request puts it and shows it.
  void Draw(const MarkupCardRequest& request) {
    const std::vector<LayeredMonitor> monitors = display_->Monitors();
    const LayeredMonitor* monitor = request.Monitor ? nullptr : &monitors.front();
    for (const LayeredMonitor& each : monitors) {
      if (request.Monitor && each.Area == *request.Monitor) monitor = &each;
    }
    if (monitor == nullptr) throw std::runtime_error("Could not find the shared display for the Markup card");
    // A scale that is zero, negative or not finite would give a useless card size, so it falls
    // back to 1.
    const double scale = std::isfinite(monitor->Scale) && monitor->Scale > 0 ? monitor->Scale : 1.0;
    const MarkupCardRenderer::Picture picture = MarkupCardRenderer::Render(request.Text, scale, request.Buttons);
    const auto margin = static_cast<std::int32_t>(std::lround(kMargin * scale));
    const ScreenArea& work = monitor->WorkArea;
    const std::int32_t right = work.X + work.Width, bottom = work.Y + work.Height;
    // Stacked cards are centred at the top of the work area, each step being the card's height
    // plus half the margin: with a margin of 16 and a height of 120, index 2 starts 272 pixels
    // down. Other cards sit in the bottom right corner.
    const std::int32_t x = request.Stacked ? (work.X + right - picture.Width) / 2 : right - picture.Width - margin;
    const std::int32_t y = request.Stacked ? work.Y + margin + request.Index * (picture.Height + margin / 2)
                                           : bottom - picture.Height - margin;
    const std::span<std::uint8_t> pixels = display_->Pixels(LayeredDisplay::kMain, picture.Width, picture.Height);
    // One copy is enough because the picture's rows have no gaps; the window's buffer must have
    // the same layout.
    std::memcpy(pixels.data(), picture.Pixels.data(), picture.Pixels.size());
    // The card's outline follows from its size alone.
    if (picture.Width != shapedWidth_ || picture.Height != shapedHeight_) {
      // Comes after the copy so that the alpha is this picture's. The remembered size starts at
      // zero, so the first draw gets here.
      display_->ShapeFromAlpha();
      shapedWidth_ = picture.Width;
      shapedHeight_ = picture.Height;
    }
    display_->Present(LayeredDisplay::kMain, x, y);
    display_->Show(LayeredDisplay::kMain);
    // Replaced only once the new picture is up, so clicks are matched against the card the user
    // sees.
    buttons_ = picture.Buttons;
  }

  // Set before the window's start returns; constant after.
  std::uintptr_t WindowId() const { return windowId_; }

  void Timer() override {}
  void ButtonDown(LayeredButton, const LayeredPointer&) override {}

  void ButtonUp(LayeredButton button, const LayeredPointer& pointer) override {
    if (button != LayeredButton::Left) return;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      const MarkupCardRenderer::Box& box = buttons_[i];
      // Right and bottom are exclusive: a box from 222 to 326 takes 222 but not 326.
      if (pointer.WindowX < box.Left || pointer.WindowX >= box.Right || pointer.WindowY < box.Top ||
          pointer.WindowY >= box.Bottom)
        continue;
      // The closure holds copies and a weak flag instead of the card, so it can run after the card
      // is gone. The flag is a plain bool, so Hide must be called on the UI thread as well.
      shell_.PostToUi([clicked = clicked_, open = std::weak_ptr<bool>(open_), log = shell_.Log,
                       index = static_cast<std::int32_t>(i)] {
        const std::shared_ptr<bool> stillOpen = open.lock();
        if (!stillOpen || !*stillOpen) return;
        try {
          clicked(index);
        } catch (...) {
          // An error from the click handler ends here instead of escaping into the UI's event
          // loop.
          if (log) log("The Markup card failed to handle a click: " + DescribeException(std::current_exception()));
        }
      });
      return;
    }
  }

  void PointerMoved(const LayeredPointer&) override {}
  void Wheel(std::int32_t, const LayeredPointer&) override {}
  void CaptureLost() override {}
  void DisplaysChanged() override {}

  void Failed(std::exception_ptr error) override { Log("The Markup card failed and closed: " + DescribeException(error)); }

 private:
  void Log(const std::string& line) const {
    if (shell_.Log) shell_.Log(line);
  }

  const Clicked clicked_;
  const Shell shell_;
  const std::shared_ptr<bool> open_;
  LayeredDisplay* display_ = nullptr;
  std::uintptr_t windowId_ = 0;
  std::int32_t shapedWidth_ = 0, shapedHeight_ = 0;
  std::vector<MarkupCardRenderer::Box> buttons_;
};

MarkupCardWindow::MarkupCardWindow(std::string suffix, std::string title, Clicked clicked, Shell shell)
    : className_(kClassPrefix + suffix),
      title_(std::move(title)),
      clicked_(std::move(clicked)),
      shell_(std::move(shell)) {}

MarkupCardWindow::~MarkupCardWindow() { Dispose(); }

void MarkupCardWindow::Show(const std::string& text, const std::vector<std::string>& buttons,
                            const std::optional<ScreenArea>& monitor, bool stacked, std::int32_t index) {
  // The key joins what the caller asked for, so repeating a request costs nothing: "Hi" with Yes
  // and No, no monitor, unstacked at index 0 gives "Hi|Yes|No||0|0".
  std::string key = text;
  for (const std::string& button : buttons) key += "|" + button;
  key += monitor ? "|" + std::to_string(monitor->X) + "," + std::to_string(monitor->Y) + "," +
                       std::to_string(monitor->Width) + "x" + std::to_string(monitor->Height)
                 : std::string("|");
  key += "|" + std::to_string(stacked) + "|" + std::to_string(index);
  if (window_ && key == key_) return;
  if (!window_) {
    // Each opening gets a new flag, so clicks left over from an earlier one still find theirs
    // cleared.
    open_ = std::make_shared<bool>(true);
    card_ = std::make_shared<Card>(clicked_, shell_, open_);
    LayeredWindowOptions options;
    options.ThreadName = "Pelmorant Markup card";
    options.Title = title_;
    options.ConnectStep = "Connecting to the display for the Markup card";
    options.CreateStep = "Creating the Markup card's window";
    options.ClassName = className_;
    options.Cursor = LayeredThemeCursor::Hand;
    options.TimerPeriod = std::chrono::milliseconds(0);
    window_ = LayeredWindow::Open(std::move(options), card_);
  }
  // The card's thread draws while this waits; a thread that ended drops the work unrun.
  auto drawn = std::make_shared<std::promise<void>>();
  std::future<void> done = drawn->get_future();
  window_->Post([card = card_, drawn, request = MarkupCardRequest{text, buttons, monitor, stacked, index}] {
    try {
      card->Draw(request);
      drawn->set_value();
    } catch (...) {
      drawn->set_exception(std::current_exception());
    }
  });
  // Stays empty if drawing throws, so the same request is drawn again next time; a built key holds
  // separators and never equals the empty one.
  key_.clear();
  try {
    done.get();
  } catch (const std::future_error&) {
    Hide();
    throw std::runtime_error("The Markup card's window closed");
  }
  key_ = std::move(key);
}

void MarkupCardWindow::Hide() {
  // Cleared before the window is closed, so clicks already posted do nothing. Calling this with no
  // card open is harmless.
  if (open_) *open_ = false;
  open_.reset();
  window_.reset();
  card_.reset();
  key_.clear();
}

std::optional<std::uintptr_t> MarkupCardWindow::WindowId() const {
  if (!window_) return std::nullopt;
  return card_->WindowId();
}

std::optional<ScreenArea> MarkupCardWindow::MonitorOf(std::uint64_t window, const ScreenTarget& target) {
  // The centre lies well inside the display: one at 1920,0 sized 1920x1080 is looked up by
  // 2880,540.
  if (target.IsDisplay()) return DisplayNearestPoint(target.X + target.Width / 2, target.Y + target.Height / 2);
  return DisplayNearestWindow(window);
}

}  // namespace pelmorant
