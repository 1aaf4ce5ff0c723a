/*
 * Draws Screen Ink on one monitor and catches the mouse there while the ink wants it. The public
 * methods may be called from other threads: they post work to the window's thread, where the Core
 * changes its ink and then calls Update. Update settles everything that follows from the ink's
 * state: keyboard, click-through holes, catching, timer period, picture and visibility. The Core's
 * events tell the owner of mode changes, failures and the Host's ink. The main window and its
 * panel are process-wide values which each window reads when it works out its holes.
 */
#include "Pelmorant.App/ink/ScreenInkWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Pelmorant.App/ink/ScreenInkWindowCore.h"
#include "model/core/EnumMembers.h"
#include "model/core/ExceptionText.h"

namespace pelmorant {
namespace {

// About 60 frames a second while something fades or moves.
constexpr std::chrono::milliseconds kAnimationPeriod{16};
// While clicks are caught but nothing moves, the timer only has to notice Escape and changed
// openings, so it can run slower.
constexpr std::chrono::milliseconds kCatchingPeriod{50};
// Ticks are 100 ns long, the unit that Now returns.
constexpr std::int64_t kTicksPerMillisecond = 10'000;
constexpr std::int64_t kTicksPerSecond = 10'000'000;

// Numbers the windows of this process so that each gets a class name of its own.
std::atomic<std::int32_t> windowsMade{0};
// Replaced as a whole and never edited, so a window's thread reads either the old or the new
// value. It starts as a pointer to an empty optional, so readers can dereference it without a null
// check.
std::atomic<std::shared_ptr<const std::optional<InkRect>>> presentPanel{
    std::make_shared<const std::optional<InkRect>>()};
std::atomic<std::shared_ptr<const std::optional<ScreenInkMainWindow>>> mainWindow{
    std::make_shared<const std::optional<ScreenInkMainWindow>>()};

// Rounds outwards so that a partly covered pixel belongs to the area. X 10.4 with width 5.2 ends
// at 15.6, which gives left 10 and width 16 - 10 = 6.
ScreenArea AreaOf(const InkRect& rect) {
  const auto x0 = std::int32_t(std::floor(rect.X)), y0 = std::int32_t(std::floor(rect.Y));
  return {x0, y0, std::int32_t(std::ceil(rect.X + rect.Width)) - x0, std::int32_t(std::ceil(rect.Y + rect.Height)) - y0};
}

// For log lines; a value without a name becomes "?" instead of failing.
template <typename E>
std::string NameOf(E value) {
  return std::string(EnumName(value).value_or("?"));
}

}  // namespace

// Position and size are not taken from the centre here: MoveToMonitor looks the monitor up when
// the ink is about to show.
ScreenInkWindow::Core::Core(const ScreenInkSettings& settings, std::int32_t centreX, std::int32_t centreY,
                            Services services)
    : services_(std::move(services)), centreX_(centreX), centreY_(centreY), settings_(settings) {
  // Whole seconds become ticks in 64 bits: 5 s gives 50,000,000.
  ink_.FadeTime = TimeSpan(std::int64_t{settings_.FadeSeconds} * kTicksPerSecond);
  ink_.Fade = settings_.Fade;
}

// Ticks since started_ on the steady clock, so a change of the system time cannot make ink fade
// early or late.
std::int64_t ScreenInkWindow::Core::Now() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started_).count() /
         100;
}

// The shared target in this window's pixels, or the whole window while no target has been given.
InkRect ScreenInkWindow::Core::GuestRect() const {
  return shareRect_.value_or(InkRect{0, 0, float(width_), float(height_)});
}

// Must run before the Core's other work, which uses display_ without checking it. The monitor
// areas noted here are what DisplaysChanged compares with later.
void ScreenInkWindow::Core::Started(LayeredDisplay& display, LayeredPost post) {
  display_ = &display;
  post_ = std::move(post);
  for (const LayeredMonitor& monitor : display_->Monitors()) monitorAreas_.push_back(monitor.Area);
}

// Finds the monitor nearest the centre given at construction, so a monitor that shifted or shrank
// is still found. Returns none only when the display lists no monitors.
std::optional<LayeredMonitor> ScreenInkWindow::Core::Monitor() {
  std::optional<LayeredMonitor> nearest;
  std::int64_t best = std::numeric_limits<std::int64_t>::max();
  for (const LayeredMonitor& monitor : display_->Monitors()) {
    const ScreenArea& a = monitor.Area;
    // Distance from the centre to the monitor's nearest column, 0 when inside. For a monitor at 0
    // that is 1920 wide, centre 2000 gives max(-2000, 0, 2000 - 1919) = 81. The strict comparison
    // below keeps the first of equally near monitors.
    const std::int64_t dx = std::max<std::int64_t>({a.X - centreX_, 0, centreX_ - (std::int64_t{a.X} + a.Width - 1)});
    const std::int64_t dy = std::max<std::int64_t>({a.Y - centreY_, 0, centreY_ - (std::int64_t{a.Y} + a.Height - 1)});
    if (dx * dx + dy * dy < best) {
      best = dx * dx + dy * dy;
      nearest = monitor;
    }
  }
  return nearest;
}

// Takes on the monitor's current scale, position and size. Callers do this just before ink
// appears, because a changed area wipes the ink.
void ScreenInkWindow::Core::MoveToMonitor() {
  const std::optional<LayeredMonitor> monitor = Monitor();
  if (!monitor) throw std::runtime_error("Could not read Screen Ink's monitor");
  scale_ = monitor->Scale > 0 ? monitor->Scale : 1.0;
  const ScreenArea& a = monitor->Area;
  // An unchanged area keeps the ink; only the scale was refreshed.
  if (a.X == left_ && a.Y == top_ && a.Width == width_ && a.Height == height_) return;
  // Ink is stored relative to the window's corner, so after a move or resize it would sit in the
  // wrong place.
  ink_.Clear();
  left_ = a.X;
  top_ = a.Y;
  width_ = a.Width;
  height_ = a.Height;
}

// Works out the main window's hole and the work area afresh, both relative to this window's
// corner. Only a monitor that matches the window's rectangle exactly supplies a work area; after a
// layout change there may be none.
std::pair<std::optional<InkRect>, std::optional<InkRect>> ScreenInkWindow::Core::Openings() const {
  std::optional<InkRect> workArea;
  for (const LayeredMonitor& monitor : display_->Monitors()) {
    if (monitor.Area.X != left_ || monitor.Area.Y != top_ || monitor.Area.Width != width_ ||
        monitor.Area.Height != height_)
      continue;
    const ScreenArea& w = monitor.WorkArea;
    workArea = InkRect{float(w.X - left_), float(w.Y - top_), float(w.Width), float(w.Height)};
  }
  std::optional<InkRect> hole;
  const auto main = mainWindow.load();
  if (main->has_value()) {
    const ScreenInkMainWindow& m = **main;
    const auto panel = presentPanel.load();
    std::optional<InkRect> panelRect;
    if (panel->has_value() && m.PixelRatio > 0)
      panelRect = ScreenInk::ClientToSurface(**panel, m.PixelRatio, m.ClientLeft, m.ClientTop, left_, top_);
    const InkRect frame{m.Frame.X - left_, m.Frame.Y - top_, m.Frame.Width, m.Frame.Height};
    // Each step narrows or drops the result of the one before, so the order matters. The board and
    // a running choice have the last word on whether the hole stays.
    hole = ScreenInk::MainWindowHole(frame, panelRect, m.Visible, m.Minimised, m.Active ? 1 : 0, 1);
    hole = ScreenInk::ClickThrough(width_, height_, true, hole);
    hole = ScreenInk::PresentHole(hole, ink_.Board, ink_.Choosing);
  }
  return {hole, workArea};
}

// Uses the openings stored by the last Update, not fresh ones, so that catching, rendering and
// sampling in one pass agree on the same holes.
std::vector<InkRect> ScreenInkWindow::Core::Holes() const {
  return ScreenInk::ClickThroughAreas(width_, height_, ink_.CatchesMouse(), mainWindowHole_, workArea_,
                                      kAutoHiddenEdges);
}

void ScreenInkWindow::Core::Catch() {
  const std::vector<InkRect> holes = Holes();
  // Equal holes count only while catching: after StopCatching the stored ones are stale, and the
  // area has to be caught again even if they match.
  if (catching_ && holes == caughtHoles_) return;
  std::vector<ScreenArea> cut;
  for (const InkRect& hole : holes) cut.push_back(AreaOf(hole));
  display_->Catch({left_, top_, width_, height_}, cut);
  caughtHoles_ = holes;
}

// Brings the display in line with the ink and is called after each change to it. The openings come
// first because Catch and Render both build on them.
void ScreenInkWindow::Core::Update() {
  // Text can end in several ways, so the keyboard is given back here, wherever the text was ended.
  if (keyboardTaken_ && !ink_.CurrentText) ReleaseKeyboard();
  MirrorChanges();
  const auto [hole, workArea] = Openings();
  mainWindowHole_ = hole;
  workArea_ = workArea;
  const std::int64_t now = Now();
  const bool catches = ink_.CatchesMouse() && width_ > 0 && height_ > 0;
  if (catches) {
    Catch();
  } else if (catching_) {
    display_->StopCatching();
  }
  // Set only after Catch, which needs the previous value to tell a first catch from a repeated
  // one.
  catching_ = catches;
  animating_ = ink_.NeedsAnimation(now);
  // Animation wins over catching: a fading stroke in draw mode gives 16 ms, draw mode at rest 50
  // ms, and neither gives 0.
  const std::chrono::milliseconds period = animating_ ? kAnimationPeriod : catching_ ? kCatchingPeriod
                                                                                      : std::chrono::milliseconds(0);
  if (period != timerPeriod_) display_->SetTimer(period);
  timerPeriod_ = period;
  if (ink_.IsVisible() && width_ > 0 && height_ > 0) {
    // Rendering comes before Show so that the window never appears with an old or empty picture.
    // Render skips FrameShown while hidden, hence the call after Show.
    Render();
    if (!shown_) {
      display_->Show(LayeredDisplay::kMain);
      shown_ = true;
      FrameShown();
    }
    if (catching_) ShowCursor(std::nullopt);
  } else if (shown_) {
    display_->Hide(LayeredDisplay::kMain);
    shown_ = false;
  }
  // Left to the end so that the choice is finished only after the screen has been updated without
  // it.
  if (wasChoosing_ && !ink_.Choosing) EndChoice();
}

// Without damage the whole window is drawn and presented; with it only that part, unless the
// compositor came or went since the last frame.
void ScreenInkWindow::Core::Render(std::optional<CanvasArea> damage) {
  MirrorChanges();
  if (width_ <= 0 || height_ <= 0) return;
  const auto began = std::chrono::steady_clock::now();
  const std::span<std::uint8_t> pixels = display_->Pixels(LayeredDisplay::kMain, width_, height_);
  renderer_.Render(ink_, {Now(), scale_, Holes(), backdrop_.get()}, pixels, width_, height_, damage);
  const bool composited = display_->Composited();
  // Without a compositor the picture shows opaque: only the painted pixels may show, not the
  // nearly invisible background.
  const bool whole = !damage || shapedComposited_ != composited;
  // With a damage of 100x40 and an unchanged compositor only those 100x40 pixels are presented. If
  // the compositor has just gone, the area grows to the whole window, because the shape of every
  // part has to be renewed.
  const ScreenArea area = whole ? ScreenArea{0, 0, width_, height_}
                                : ScreenArea{damage->X, damage->Y, damage->Width, damage->Height};
  if (whole) {
    display_->Present(LayeredDisplay::kMain, left_, top_);
  } else {
    display_->PresentAreas({&area, 1});
  }
  // With a compositor the shape is renewed on whole frames only. Without one it decides what is
  // seen, so each partial frame renews its part too.
  if (whole || !composited) display_->ShapeShownFromAlpha(1, area);
  shapedComposited_ = composited;
  lastRedrawMilliseconds_ =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  redrawPending_ = false;
  FrameCount.fetch_add(1);
  // A window about to show tells of its first frame once it is mapped.
  if (shown_) FrameShown();
}

void ScreenInkWindow::Core::FrameShown() {
  if (services_.Drawn) services_.Drawn(FrameCount);
}

// Sends the Host's ink changes to the listeners. An error drops the mirror instead of reaching the
// caller, so the Host can go on drawing; SwitchMirror(true) makes a new one.
void ScreenInkWindow::Core::MirrorChanges() {
  if (!mirror_) return;
  try {
    std::vector<std::string> messages = mirror_->Changes(ink_, GuestRect(), scale_, Now());
    if (!messages.empty()) Raise(HostInkEvent, messages);
  } catch (...) {
    mirror_.reset();
    Log("Screen Ink: the Host's ink is no longer sent to Guests: " + DescribeException(std::current_exception()));
  }
}

// Reads the painted alpha at a point where clicks should be caught, for the log line. An empty
// window gives 0.
std::uint8_t ScreenInkWindow::Core::SampleAlpha() {
  if (width_ <= 0 || height_ <= 0) return 0;
  const InkRect within = workArea_.value_or(InkRect{0, 0, float(width_), float(height_)});
  const std::vector<InkRect> holes = Holes();
  InkPoint chosen{within.X + within.Width * 0.5f, within.Y + within.Height * 0.5f};
  // Tries the centre, then four quarter points, and takes the first outside every hole. In a
  // 1920x1040 work area at (0, 0) these are (960, 520), then (480, 260) and so on. If all lie in
  // holes the centre stays.
  for (const auto& [fx, fy] : {std::pair{0.5f, 0.5f}, {0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}}) {
    const InkPoint p{within.X + within.Width * fx, within.Y + within.Height * fy};
    if (std::none_of(holes.begin(), holes.end(), [&](const InkRect& hole) { return hole.Contains(p); })) {
      chosen = p;
      break;
    }
  }
  const int x = std::clamp(int(chosen.X), 0, width_ - 1), y = std::clamp(int(chosen.Y), 0, height_ - 1);
  const std::span<std::uint8_t> pixels = display_->Pixels(LayeredDisplay::kMain, width_, height_);
  // Four bytes per pixel with alpha last: for (960, 520) in a window 1920 wide the index is (520 *
  // 1920 + 960) * 4 + 3 = 3,997,443.
  return pixels[(std::size_t(y) * width_ + x) * 4 + 3];
}

void ScreenInkWindow::Core::Timer() {
  const std::int64_t now = Now();
  if (animating_) {
    // Fades and waves change every frame; what ran out goes.
    ink_.Prune(now);
    redrawPending_ = true;
  }
  // Keeps the check at its slower pace when animation drives the timer: 50 ms is 500,000 ticks, so
  // at 16 ms a tick roughly every fourth one gets through.
  if (catching_ && now - lastCatchCheck_ >= kCatchingPeriod.count() * kTicksPerMillisecond) {
    lastCatchCheck_ = now;
    if (ink_.Choosing && display_->EscapePressed()) {
      CancelChoosing(true);
      Update();
      return;
    }
    // SetMainWindow and SetPresentPanel only store their values, so this comparison is how a
    // window at rest learns of them. With a redraw already due it is skipped, since Update reads
    // the openings anyway.
    if (!redrawPending_) {
      const auto openings = Openings();
      if (openings.first != mainWindowHole_ || openings.second != workArea_) redrawPending_ = true;
    }
  }
  if (redrawPending_) Update();
}

// Changes the ink for one command, updates the window, then logs and reports the mode if it
// changed.
void ScreenInkWindow::Core::RunCommand(ScreenInkCommand command) {
  const std::int64_t now = Now();
  switch (command) {
    case ScreenInkCommand::Draw:
      // Moving comes before the toggle, as it may clear the ink and change the size. It is skipped
      // when the command is about to turn the mode off.
      if (ink_.Mode != ScreenInkMode::Draw) MoveToMonitor();
      ink_.ToggleDraw();
      break;
    case ScreenInkCommand::Whiteboard:
      if (ink_.Mode != ScreenInkMode::Whiteboard) MoveToMonitor();
      ink_.ToggleWhiteboard(width_, height_, settings_.WhiteboardPercent);
      break;
    case ScreenInkCommand::ClickWave: {
      // Moves only when no mode is on and nothing is held, so that a wave cannot wipe ink in use.
      if (ink_.Mode == ScreenInkMode::Off && !ink_.Holding) MoveToMonitor();
      const LayeredPointer pointer = display_->Pointer();
      ink_.Waves.push_back(std::make_shared<const ClickWave>(
          ClickWave{{float(pointer.ScreenX - left_), float(pointer.ScreenY - top_)}, settings_.WaveColor, TimeSpan(now)}));
      break;
    }
    case ScreenInkCommand::Stop:
      // Each toggle runs only from its own mode, so Stop while off does not turn anything on.
      if (ink_.Mode == ScreenInkMode::Draw) ink_.ToggleDraw();
      if (ink_.Mode == ScreenInkMode::Whiteboard) ink_.ToggleWhiteboard(width_, height_, settings_.WhiteboardPercent);
      break;
    case ScreenInkCommand::WriteText: {
      // The command works as a switch: with a text open it just ends that text. Otherwise drawing
      // starts if no mode is on, while an open whiteboard stays.
      if (ink_.CurrentText) {
        ink_.EndText();
        break;
      }
      if (ink_.Mode == ScreenInkMode::Off) {
        MoveToMonitor();
        ink_.ToggleDraw();
      }
      Update();  // the catcher must be up before it can take the keyboard
      const LayeredPointer pointer = display_->Pointer();
      BeginText({float(pointer.ScreenX - left_), float(pointer.ScreenY - top_)});
      break;
    }
    case ScreenInkCommand::CaptureText:
    case ScreenInkCommand::Snapshot:
    case ScreenInkCommand::ChoosePart:
      StartChoosing(command);
      break;
    case ScreenInkCommand::CancelCapture:
      // The set cancelled it and knows: a late report would end the set's next choice.
      CancelChoosing(false);
      break;
  }
  // Once clicks pass through, the button's release would no longer arrive, so a stroke or erasure
  // under way is ended before Update stops catching.
  if ((drawing_ || erasing_) && !ink_.CatchesMouse()) EndGesture();
  Update();
  // Commands that leave the mode alone, such as a click wave, end here without a log line or
  // event. The report follows Update so that the alpha is read from the new picture.
  if (ink_.Mode == reportedMode_) return;
  char redrawn[32];
  std::snprintf(redrawn, sizeof redrawn, "%.1f", lastRedrawMilliseconds_);
  std::string line = "Screen Ink: " + NameOf(command) + ", now " + NameOf(ink_.Mode) + ", " + std::to_string(width_) +
                     "x" + std::to_string(height_) + " at (" + std::to_string(left_) + ", " + std::to_string(top_) +
                     "), redrawn in " + redrawn + " ms";
  line += ink_.CatchesMouse() ? ", catching clicks (alpha " + std::to_string(SampleAlpha()) + " where it catches)."
                              : std::string(".");
  Log(line);
  reportedMode_ = ink_.Mode;
  Raise(ModeChangedEvent, ink_.Mode);
}

void ScreenInkWindow::Core::Hold(bool held) {
  // Moves only from a blank screen: ink or notes still showing could be cleared by it.
  if (held && ink_.Mode == ScreenInkMode::Off && !ink_.IsVisible()) MoveToMonitor();
  ink_.SetHolding(held, Now());
  Update();
}

void ScreenInkWindow::Core::TakeSettings(const ScreenInkSettings& settings) {
  settings_ = settings;
  ink_.FadeTime = TimeSpan(std::int64_t{settings_.FadeSeconds} * kTicksPerSecond);
  ink_.Fade = settings_.Fade;
  ink_.Restyle(settings_.PenColor, TextPixels());
  Update();
}

// Types the text as a user would, logs what arrived and ends the text.
void ScreenInkWindow::Core::WriteTestText(const std::string& text) {
  if (ink_.Mode == ScreenInkMode::Off) RunCommand(ScreenInkCommand::Draw);
  ink_.BeginText({width_ * 0.25f, height_ * 0.25f}, settings_.PenColor, TextPixels());
  // The text's code points, as the keyboard would type them.
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Decodes UTF-8. "é" is C3 A9: the length is 2, C3 & 1F leaves 3, and (3 << 6) | 29 gives E9.
    // The loop's bound stops a sequence cut off at the end of the text.
    char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < text.size(); ++k) code = (code << 6) | (text[i + k] & 0x3F);
    ink_.Type(code);
    i += length;
  }
  Update();
  char size[32];
  std::snprintf(size, sizeof size, "%.0f", TextPixels());
  // Read before EndText, while the text is still the current one; the Update above has drawn it,
  // so the caret logged belongs to this text.
  const std::string written = ink_.CurrentText ? ink_.CurrentText->Text() : std::string();
  Log("Screen Ink test: wrote \"" + written + "\" at " + size + " px, caret " + renderer_.CaretText() + ", pointer " +
      (PenCursor() == crossCursor_ ? "plain" : "in the pen's colour") + ".");
  ink_.EndText();
  Update();
}

// Takes virtual-screen pixels and stores the note relative to the window's corner, after any move
// so that the corner is the right one.
void ScreenInkWindow::Core::AddNote(std::int32_t x, std::int32_t y, const std::string& text) {
  if (!ink_.IsVisible()) MoveToMonitor();
  ink_.Notes.push_back(InkNote{{float(x - left_), float(y - top_)}, text, TimeSpan(Now())});
  Update();
}

void ScreenInkWindow::Core::TakeGuestTarget(std::optional<InkRect> target) {
  if (!ink_.IsVisible()) MoveToMonitor();
  // An absent target leaves shareRect_ at its last value, so GuestRect still answers with it. A
  // new one resets the mirror, whose messages are made relative to that rectangle.
  if (target && (!shareRect_ || *shareRect_ != *target)) {
    shareRect_ = target;
    if (mirror_) mirror_->Reset();
  }
  ink_.GuestArea = GuestRect();
  ink_.PlaceGuestTarget(target ? std::optional(GuestRect()) : std::nullopt);
  Update();
}

// The list replaces the earlier strokes. GuestArea is set again because without a target it is the
// window's size, which the move may have just changed.
void ScreenInkWindow::Core::TakeGuestMarkup(GuestList<GuestStroke> strokes) {
  if (!ink_.IsVisible()) MoveToMonitor();
  ink_.GuestStrokes = std::move(strokes);
  ink_.GuestArea = GuestRect();
  Update();
}

void ScreenInkWindow::Core::TakeGuestOverlay(const GuestOverlay& overlay) {
  if (!ink_.IsVisible()) MoveToMonitor();
  ink_.ShowGuestOverlay(overlay);
  Update();
}

void ScreenInkWindow::Core::TakeGuestMoments(const GuestMoments& moments) {
  if (!ink_.IsVisible()) MoveToMonitor();
  ink_.AddGuestMoments(moments, Now());
  Update();
}

void ScreenInkWindow::Core::SwitchMirror(bool on) {
  if (on) {
    if (!mirror_) mirror_.emplace();
    // Resets even when mirroring was already on, and the Update below looks for changes at once.
    mirror_->Reset();
  } else {
    mirror_.reset();
  }
  Update();
}

// A changed monitor layout ends Screen Ink here; a change of work area or scale only refreshes a
// catching window. Areas are compared in the display's order, so a mere reordering counts as a
// change.
void ScreenInkWindow::Core::DisplaysChanged() {
  std::vector<ScreenArea> areas;
  for (const LayeredMonitor& monitor : display_->Monitors()) areas.push_back(monitor.Area);
  if (areas == monitorAreas_) {
    // Only the work areas or the scale changed.
    if (catching_) Update();
    return;
  }
  monitorAreas_ = std::move(areas);
  // Stopping first means listeners hear of the mode going off before they hear why.
  if (ink_.Mode != ScreenInkMode::Off) RunCommand(ScreenInkCommand::Stop);
  Raise(StoppedEvent);
  ink_.Clear();
  Update();
}

// Takes the window off the screen and lets clicks through before reporting, so a failed window
// cannot cover the desktop. Errors not derived from std::exception are reported as "unknown
// error".
void ScreenInkWindow::Core::Failed(std::exception_ptr error) {
  if (shown_) display_->Hide(LayeredDisplay::kMain);
  display_->StopCatching();
  Log("Screen Ink failed and was closed: " + DescribeException(error));
  std::string message = "unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
  }
  Raise(FailedEvent, message);
}

// ---- The window ----

std::unique_ptr<ScreenInkWindow> ScreenInkWindow::Open(const ScreenInkSettings& settings, std::int32_t centreX,
                                                       std::int32_t centreY, Services services) {
  LayeredWindowOptions options;
  options.ThreadName = "Pelmorant Screen Ink";
  options.Title = kTitle;
  options.ConnectStep = "Connecting to the display for Screen Ink";
  options.CreateStep = "Creating the Screen Ink window";
  // Copied before services is moved into the Core below.
  options.MonitorLayout = services.MonitorLayout;
  options.ClassName = "Pelmorant.ScreenInk." + std::to_string(windowsMade.fetch_add(1) + 1);
  // Window managers leave an override-redirect window alone, so it gets no frame and is placed
  // exactly where asked.
  options.OverrideRedirect = true;
  options.ClickThrough = true;
  // No timer at first; Update sets a period once something moves or clicks are caught.
  options.TimerPeriod = std::chrono::milliseconds(0);
  auto core = std::make_shared<Core>(settings, centreX, centreY, std::move(services));
  std::unique_ptr<LayeredWindow> window = LayeredWindow::Open(std::move(options), core);
  return std::unique_ptr<ScreenInkWindow>(new ScreenInkWindow(std::move(core), std::move(window)));
}

ScreenInkWindow::ScreenInkWindow(std::shared_ptr<Core> core, std::unique_ptr<LayeredWindow> window)
    : core_(std::move(core)), window_(std::move(window)) {}

// After an earlier WaitUntil both calls do nothing, since window_ is already gone.
ScreenInkWindow::~ScreenInkWindow() {
  Close();
  WaitUntil(std::chrono::steady_clock::now() + BoundedThread::kDefaultWait);
}

void ScreenInkWindow::Close() {
  if (window_) window_->Close();
}

// Waits for the thread and then lets go of the window, so a second call returns true at once.
// False means the time ran out.
bool ScreenInkWindow::WaitUntil(std::chrono::steady_clock::time_point deadline) {
  if (!window_) return true;
  // Several windows can share one deadline: if the first used 1.5 s of 2 s, the next gets 0.5 s. A
  // deadline already past gives a wait of zero, not a negative one.
  const bool ended = window_->Dispose(std::max(deadline - std::chrono::steady_clock::now(),
                                               std::chrono::steady_clock::duration::zero()));
  core_->Silenced = true;
  if (!ended) core_->Log("Screen Ink's thread did not stop within 2 s of closing it.");
  window_.reset();
  return ended;
}

namespace {
// Hands work to the window's thread, or drops it silently once WaitUntil has released the window.
// The work holds a bare Core pointer, so the Core must live until it has run.
template <typename Work>
void PostTo(const std::unique_ptr<LayeredWindow>& window, Work work) {
  if (window) window->Post(std::move(work));
}
}  // namespace

void ScreenInkWindow::Command(ScreenInkCommand command) {
  PostTo(window_, [core = core_.get(), command] { core->RunCommand(command); });
}
void ScreenInkWindow::SetHolding(bool held) {
  PostTo(window_, [core = core_.get(), held] { core->Hold(held); });
}
void ScreenInkWindow::Apply(const ScreenInkSettings& settings) {
  PostTo(window_, [core = core_.get(), settings] { core->TakeSettings(settings); });
}
// Writes to the Core directly instead of posting, so new modifiers do not wait behind queued work.
void ScreenInkWindow::SetWheels(const HotkeySettings& hotkeys) {
  core_->ColourWheelModifiers = hotkeys.Get(HotkeyAction::ColorWheel).Modifiers;
  core_->SizeWheelModifiers = hotkeys.Get(HotkeyAction::SizeWheel).Modifiers;
}
void ScreenInkWindow::WriteTestText(std::string text) {
  PostTo(window_, [core = core_.get(), text = std::move(text)] { core->WriteTestText(text); });
}
void ScreenInkWindow::ShowNote(std::int32_t x, std::int32_t y, std::string text) {
  PostTo(window_, [core = core_.get(), x, y, text = std::move(text)] { core->AddNote(x, y, text); });
}
void ScreenInkWindow::PlaceGuestTarget(std::optional<InkRect> target) {
  PostTo(window_, [core = core_.get(), target] { core->TakeGuestTarget(target); });
}
void ScreenInkWindow::ShowGuestMarkup(GuestList<GuestStroke> strokes) {
  PostTo(window_, [core = core_.get(), strokes = std::move(strokes)] { core->TakeGuestMarkup(strokes); });
}
void ScreenInkWindow::ShowGuestOverlay(GuestOverlay overlay) {
  PostTo(window_, [core = core_.get(), overlay = std::move(overlay)] { core->TakeGuestOverlay(overlay); });
}
void ScreenInkWindow::AddGuestMoments(GuestMoments moments) {
  PostTo(window_, [core = core_.get(), moments = std::move(moments)] { core->TakeGuestMoments(moments); });
}
void ScreenInkWindow::MirrorHostInk(bool on) {
  PostTo(window_, [core = core_.get(), on] { core->SwitchMirror(on); });
}
bool ScreenInkWindow::WritesText() const { return core_->WritesText; }
void ScreenInkWindow::ChooseAroundPointer(std::int32_t width, std::int32_t height) {
  PostTo(window_, [core = core_.get(), width, height] { core->ChooseAround(width, height); });
}

// Takes effect in every window of the process, at its next Update or, while it catches clicks, at
// its next timer check.
void ScreenInkWindow::SetPresentPanel(std::optional<InkRect> panel) {
  presentPanel.store(std::make_shared<const std::optional<InkRect>>(panel));
}
void ScreenInkWindow::SetMainWindow(std::optional<ScreenInkMainWindow> window) {
  mainWindow.store(std::make_shared<const std::optional<ScreenInkMainWindow>>(window));
}

// The events belong to the Core, so these references hold only as long as this object keeps it.
// Handlers run on the window's thread.
Event<ScreenInkMode>& ScreenInkWindow::ModeChanged() { return core_->ModeChangedEvent; }
Event<InkWheel, std::int32_t, bool>& ScreenInkWindow::Wheeled() { return core_->WheeledEvent; }
Event<>& ScreenInkWindow::StoppedByDisplayChange() { return core_->StoppedEvent; }
Event<std::string>& ScreenInkWindow::Failed() { return core_->FailedEvent; }
Event<std::vector<std::string>>& ScreenInkWindow::HostInkChanged() { return core_->HostInkEvent; }
Event<std::optional<ScreenGrab>>& ScreenInkWindow::SelectionEnded() { return core_->SelectionEndedEvent; }
std::int64_t ScreenInkWindow::Frames() const { return core_->FrameCount; }

}  // namespace pelmorant
