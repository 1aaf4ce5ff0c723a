#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelmorant.App/ink/ScreenInkRenderer.h"
#include "Pelmorant.App/ink/ScreenInkWindow.h"
#include "model/ink/InkEdges.h"
#include "model/ink/InkWheel.h"
#include "model/ink/ScreenGrab.h"
#include "model/ink/ScreenInk.h"
#include "model/markup/HostInkMirror.h"
#include "platform/hotkeys/GlobalHotkey.h"
#include "platform/layered/LayeredWindow.h"

namespace pelmorant {

// The window's state and its work on its thread. Other threads only post work to it and read
// the atomics.
class ScreenInkWindow::Core final : public LayeredWindowHandler {
 public:
  Core(const ScreenInkSettings& settings, std::int32_t centreX, std::int32_t centreY, Services services);

  Event<ScreenInkMode> ModeChangedEvent;
  Event<InkWheel, std::int32_t, bool> WheeledEvent;
  Event<> StoppedEvent;
  Event<std::string> FailedEvent;
  Event<std::vector<std::string>> HostInkEvent;
  Event<std::optional<ScreenGrab>> SelectionEndedEvent;

  std::atomic<bool> WritesText{false};
  std::atomic<std::int64_t> FrameCount{0};
  // Set once the window's owner stopped waiting: no event is raised after.
  std::atomic<bool> Silenced{false};
  std::atomic<std::int32_t> ColourWheelModifiers{0};
  std::atomic<std::int32_t> SizeWheelModifiers{0};

  void Log(const std::string& line) const {
    if (services_.Log) services_.Log(line);
  }
  // Raises the event unless the owner stopped listening.
  template <typename... Args>
  void Raise(const Event<Args...>& event, const Args&... args) {
    if (!Silenced) event.Raise(args...);
  }

  // ---- The window's thread: work posted by the operations ----
  void RunCommand(ScreenInkCommand command);
  void Hold(bool held);
  void TakeSettings(const ScreenInkSettings& settings);
  void WriteTestText(const std::string& text);
  void AddNote(std::int32_t x, std::int32_t y, const std::string& text);
  void TakeGuestTarget(std::optional<InkRect> target);
  void TakeGuestMarkup(GuestList<GuestStroke> strokes);
  void TakeGuestOverlay(const GuestOverlay& overlay);
  void TakeGuestMoments(const GuestMoments& moments);
  void SwitchMirror(bool on);
  // Choosing a part of the screen (ScreenInkChoosing.cpp).
  void ChooseAround(std::int32_t width, std::int32_t height);

  // ---- LayeredWindowHandler ----
  void Started(LayeredDisplay& display, LayeredPost post) override;
  void Timer() override;
  void ButtonDown(LayeredButton button, const LayeredPointer& pointer) override;
  void ButtonUp(LayeredButton button, const LayeredPointer& pointer) override;
  void PointerMoved(const LayeredPointer& pointer) override;
  void Wheel(std::int32_t delta, const LayeredPointer& pointer) override;
  void CaptureLost() override;
  void DisplaysChanged() override;
  void KeyTyped(char32_t character) override;
  void FocusLost() override;
  void Failed(std::exception_ptr error) override;

 private:
  std::int64_t Now() const;
  float TextPixels() const { return float(settings_.TextSize * scale_); }
  InkRect GuestRect() const;
  void MoveToMonitor();
  std::optional<LayeredMonitor> Monitor();
  void Update();
  void Render(std::optional<CanvasArea> damage = std::nullopt);
  void FrameShown();
  void MirrorChanges();
  // The main window's hole and the work area, in surface pixels.
  std::pair<std::optional<InkRect>, std::optional<InkRect>> Openings() const;
  std::vector<InkRect> Holes() const;
  void Catch();
  std::uint8_t SampleAlpha();
  // Input (ScreenInkInput.cpp).
  void EndGesture();
  void Erase(InkPoint point);
  void TakeKeyboard();
  void ReleaseKeyboard();
  void BeginText(InkPoint point);
  void ShowCursor(std::optional<InkPoint> pointer);
  LayeredCursor PenCursor();
  // Choosing a part of the screen (ScreenInkChoosing.cpp).
  void StartChoosing(ScreenInkCommand command);
  void BeginChoice();
  // `report`: the end is raised (not when the set itself cancelled the choice).
  void CancelChoosing(bool report);
  void FinishChoosing();
  // Raises SelectionEnded once the model stopped choosing.
  void EndChoice();
  void ClearForCapture();
  std::optional<ScreenGrab> Grab(const InkRect& rect, bool snapshot);
  void RegisterEnter();
  void TakeBackdrop();
  bool ChoosingButtonDown(LayeredButton button, InkPoint point);

  const Services services_;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  const std::int32_t centreX_, centreY_;
  ScreenInkSettings settings_;
  ScreenInk ink_;
  ScreenInkRenderer renderer_;
  LayeredDisplay* display_ = nullptr;

  std::int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  double scale_ = 1;
  // X11 names no auto-hidden panels: no edge is kept clickable for one.
  static constexpr InkEdges kAutoHiddenEdges = InkEdges::None;
  std::optional<InkRect> mainWindowHole_, workArea_;
  std::vector<ScreenArea> monitorAreas_;

  bool shown_ = false, catching_ = false, animating_ = false;
  std::chrono::milliseconds timerPeriod_{0};
  std::int64_t lastCatchCheck_ = 0;
  bool redrawPending_ = false;
  double lastRedrawMilliseconds_ = 0;
  std::optional<bool> shapedComposited_;
  std::vector<InkRect> caughtHoles_;
  ScreenInkMode reportedMode_ = ScreenInkMode::Off;

  bool drawing_ = false, erasing_ = false, movingText_ = false, keyboardTaken_ = false;
  InkWheelCounter wheel_;
  std::map<InkColor, LayeredCursor> penCursors_;
  LayeredCursor crossCursor_ = 0, sizeAllCursor_ = 0, shownCursor_ = 0;

  // Choosing a part of the screen.
  LayeredPost post_;
  bool draggingSelection_ = false, snapshotMode_ = false, partMode_ = false, wasChoosing_ = false;
  bool endReported_ = true;
  std::unique_ptr<GlobalHotkey> enter_;
  std::optional<ScreenGrab> pendingGrab_;
  // Without a compositor: the monitor as it showed when choosing began, under the dim.
  std::shared_ptr<std::vector<std::uint8_t>> backdropPixels_;
  std::unique_ptr<Canvas2D> backdrop_;

  std::optional<HostInkMirror> mirror_;
  std::optional<InkRect> shareRect_;
};

}  // namespace pelmorant
