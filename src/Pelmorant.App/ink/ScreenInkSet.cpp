/*
 * Keeps one ink window for each monitor and makes them act as one. Calls take lock_, and those
 * that need current monitors run Reconcile first, which closes and opens windows to match.
 * Commands are turned by ScreenInkPlan into sends to single windows and a new shared state. The
 * windows' events come back through weak references; where they touch shared state they do so
 * under the lock, and the set's own events are raised after it is released. Open must come first,
 * since the windows' subscriptions need a set that is already held by a shared pointer, and
 * Dispose ends all windows and waits for them.
 */
#include "Pelmorant.App/ink/ScreenInkSet.h"

#include <algorithm>
#include <stdexcept>

#include "Pelmorant.App/ink/ScreenInkWindow.h"
#include "model/core/ExceptionText.h"
#include "model/ink/ScreenInk.h"
#include "model/ink/ScreenInkPlan.h"
#include "model/markup/SharedWindow.h"
#include "platform/screen/DesktopMonitors.h"

namespace pelmorant {
namespace {

// One limit for all windows together, not for each.
constexpr std::chrono::seconds kDisposeWait{2};

InkRect RectOf(const ScreenInkSet::Rect& monitor) {
  return {float(monitor.Left), float(monitor.Top), float(monitor.Width), float(monitor.Height)};
}

// Whether the two share more than an edge.
bool Overlap(const InkRect& a, const InkRect& b) {
  // The strict comparisons leave out a shared edge: a monitor from 0 to 1920 and one starting at
  // 1920 do not overlap, as 1920 < 1920 is false.
  return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

bool Holds(const std::vector<IScreenInkWindow*>& windows, const IScreenInkWindow* window) {
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

std::string Corner(const ScreenInkSet::Rect& monitor) {
  return "(" + std::to_string(monitor.Left) + ", " + std::to_string(monitor.Top) + ")";
}

}  // namespace

ScreenInkSet::Services ScreenInkSet::OnDesktop(std::function<void(const std::string&)> log,
                                               std::function<std::vector<Rect>()> monitors,
                                               std::function<void(std::int64_t)> drawn) {
  // Shared by the functions below, which keep it alive for as long as the services or a window's
  // copy of them exist.
  auto desktop = std::make_shared<DesktopMonitors>();
  if (!monitors) {
    monitors = [desktop] {
      std::vector<Rect> rects;
      for (const ScreenArea& area : desktop->Monitors()) rects.push_back({area.X, area.Y, area.Width, area.Height});
      return rects;
    };
  }
  ScreenInkWindow::Services window;
  window.Log = log;
  window.Drawn = std::move(drawn);
  // Takes a copy of monitors, so the windows and the set ask the same source. It must be made
  // before monitors is moved into the services below.
  window.MonitorLayout = [monitors] {
    std::vector<ScreenArea> areas;
    for (const Rect& rect : monitors()) areas.push_back({rect.Left, rect.Top, rect.Width, rect.Height});
    return areas;
  };
  Services services;
  services.Log = std::move(log);
  services.Monitors = std::move(monitors);
  services.Pointer = [desktop]() -> std::optional<Point> {
    const auto pointer = desktop->Pointer();
    if (!pointer) return std::nullopt;
    return Point{pointer->X, pointer->Y};
  };
  services.OpenWindow = [window](const ScreenInkSettings& settings, std::int32_t centreX, std::int32_t centreY) {
    return std::unique_ptr<IScreenInkWindow>(ScreenInkWindow::Open(settings, centreX, centreY, window));
  };
  return services;
}

// The set is put in a shared pointer before any window opens, because OpenFor uses weak_from_this,
// which gives nothing useful inside the constructor. When Reconcile throws, the guard has already
// released lock_ by the time the handler runs, so Dispose can take it.
std::shared_ptr<ScreenInkSet> ScreenInkSet::Open(const ScreenInkSettings& settings, Services services) {
  std::shared_ptr<ScreenInkSet> set(new ScreenInkSet(settings, std::move(services)));
  try {
    std::lock_guard lock(set->lock_);
    set->Reconcile(true);
  } catch (...) {
    set->Dispose();
    throw;
  }
  return set;
}

ScreenInkSet::ScreenInkSet(const ScreenInkSettings& settings, Services services)
    : services_(std::move(services)), settings_(settings) {}

ScreenInkSet::~ScreenInkSet() { Dispose(); }

// Matches the windows to the monitors; the caller holds lock_. Finding no monitor is an error only
// when opening. Later it leaves the windows as they are, so a moment without monitors does not
// close them all.
void ScreenInkSet::Reconcile(bool required) {
  const std::vector<Rect> monitors = services_.Monitors();
  if (monitors.empty()) {
    if (required) throw std::logic_error("No monitor could be found to draw on.");
    return;
  }
  // Goes backwards so that erasing an entry does not shift those still to be visited. Monitors are
  // compared by place and size, so a change from 1920x1080 to 2560x1440 closes the old window and
  // opens a new one below.
  for (std::size_t i = windows_.size(); i-- > 0;) {
    const Entry& entry = windows_[i];
    if (std::find(monitors.begin(), monitors.end(), entry.Monitor) != monitors.end()) continue;
    if (whiteboardWindow_ == entry.Window.get()) whiteboardWindow_ = nullptr;
    entry.Window->Close();
    // Copied because entry refers into windows_ and is no longer valid after the erase, while the
    // log line still needs the monitor.
    const Rect gone = entry.Monitor;
    // Its thread ends by itself; Dispose waits for it with the others.
    retired_.push_back(entry.Window);
    windows_.erase(windows_.begin() + std::ptrdiff_t(i));
    Log("Screen Ink: the monitor at " + Corner(gone) + " " + std::to_string(gone.Width) + "x" +
        std::to_string(gone.Height) + " went away or moved; its window closed.");
  }
  for (const Rect& monitor : monitors) {
    const bool known = std::any_of(windows_.begin(), windows_.end(),
                                   [&](const Entry& entry) { return entry.Monitor == monitor; });
    if (!known) OpenFor(monitor);
  }
  // Screen numbers in a plan are places in this list, so the order is fixed from left to right,
  // then top to bottom. Monitors found at (1920, 0) and (0, 0) get the numbers 1 and 0.
  std::stable_sort(windows_.begin(), windows_.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.Monitor.Left, a.Monitor.Top) < std::tie(b.Monitor.Left, b.Monitor.Top);
  });
}

// Opens a window and brings it up to the set's present state. A failure is logged and costs only
// this monitor. As no entry is added, the next Reconcile tries again.
void ScreenInkSet::OpenFor(const Rect& monitor) {
  std::shared_ptr<IScreenInkWindow> window;
  try {
    window = services_.OpenWindow(settings_, monitor.Left + monitor.Width / 2, monitor.Top + monitor.Height / 2);
  } catch (...) {
    Log("Screen Ink: no window for the monitor at " + Corner(monitor) + ": " +
        DescribeException(std::current_exception()));
    return;
  }
  // The window's events reach the set only while it lives.
  const std::weak_ptr<ScreenInkSet> self = weak_from_this();
  // The handlers use this pointer only to compare it with the windows held, never to reach through
  // it, so a late event from a closed window does no more than fail to match.
  const IScreenInkWindow* id = window.get();
  window->ModeChanged().Subscribe([self, id](ScreenInkMode mode) {
    if (const auto set = self.lock()) set->WindowModeChanged(id, mode);
  });
  window->Wheeled().Subscribe([self](InkWheel wheel, std::int32_t steps, bool writing) {
    if (const auto set = self.lock()) set->Wheeled.Raise(wheel, steps, writing);
  });
  window->HostInkChanged().Subscribe([self](const std::vector<std::string>& messages) {
    if (const auto set = self.lock()) set->HostInkChanged.Raise(messages);
  });
  window->Failed().Subscribe([self](const std::string& message) {
    if (const auto set = self.lock()) set->WindowFailed(message);
  });
  window->SelectionEnded().Subscribe([self, id](const std::optional<ScreenGrab>& grab) {
    if (const auto set = self.lock()) set->WindowSelectionEnded(id, grab);
  });
  window->StoppedByDisplayChange().Subscribe([self] {
    if (const auto set = self.lock()) set->WindowStoppedByDisplayChange();
  });
  // A new window knows only the settings, so it is handed what the others were told earlier:
  // wheels, drawing mode, guest marks and mirroring.
  window->SetWheels(wheels_);
  // A monitor connected while drawing is on joins in.
  if (state_.Mode == ScreenInkMode::Draw) window->Command(ScreenInkCommand::Draw);
  if (ShowsGuests(monitor)) {
    Place(*window, monitor);
    HandMarks(*window);
    if (mirroring_ && IsHome(monitor)) window->MirrorHostInk(true);
  }
  windows_.push_back({std::move(window), monitor});
}

void ScreenInkSet::Log(const std::string& line) const {
  if (services_.Log) services_.Log(line);
}

// Combines what the windows last reported, not state_.Mode, which is what the commands asked for.
// The caller holds lock_.
ScreenInkMode ScreenInkSet::CombinedLocked() const {
  std::vector<ScreenInkMode> modes;
  for (const Entry& entry : windows_) modes.push_back(entry.Reported);
  return ScreenInk::Combined(modes);
}

ScreenInkMode ScreenInkSet::Mode() {
  std::lock_guard lock(lock_);
  return CombinedLocked();
}

bool ScreenInkSet::Choosing() {
  std::lock_guard lock(lock_);
  return !closed_ && state_.Selecting;
}

// Gives -1 for a null pointer or a window no longer held. CommandLocked passes this on as "no
// whiteboard".
std::int32_t ScreenInkSet::IndexOf(const IScreenInkWindow* window) const {
  for (std::size_t i = 0; i < windows_.size(); ++i)
    if (windows_[i].Window.get() == window) return std::int32_t(i);
  return -1;
}

// Gives -1 when the pointer's place is unknown or lies on none of the monitors.
std::int32_t ScreenInkSet::PointerScreen() {
  const std::optional<Point> pointer = services_.Pointer ? services_.Pointer() : std::nullopt;
  if (!pointer) return -1;
  for (std::size_t i = 0; i < windows_.size(); ++i)
    if (windows_[i].Monitor.Contains(pointer->X, pointer->Y)) return std::int32_t(i);
  return -1;
}

// Reconciles first, so that the plan counts the present screens, then sends its commands and takes
// over its next state. The caller holds lock_ and must raise ChoosingCancelled after releasing it
// when this returns true.
bool ScreenInkSet::CommandLocked(ScreenInkCommand command) {
  if (closed_) return false;
  Reconcile(false);
  const std::int32_t screens = std::int32_t(windows_.size());
  std::int32_t writing = -1;
  for (std::int32_t i = 0; i < screens && writing < 0; ++i)
    if (windows_[std::size_t(i)].Window->WritesText()) writing = i;
  const ScreenInkState asked{state_.Mode, IndexOf(whiteboardWindow_), state_.Selecting};
  const ScreenInkPlan plan = ScreenInkPlan::For(asked, command, screens, PointerScreen(), writing);
  for (const ScreenInkSend& send : *plan.Sends)
    if (send.Screen >= 0 && send.Screen < screens) windows_[std::size_t(send.Screen)].Window->Command(send.Command);
  // Must be worked out before state_ is replaced, as it compares the old state with the new one.
  const bool choiceEnded = state_.Selecting && !plan.Next.Selecting;
  state_ = plan.Next;
  // Kept as a pointer, not a number, because a later Reconcile may reorder or remove windows. The
  // number is looked up again for the next command.
  whiteboardWindow_ = state_.Whiteboard >= 0 && state_.Whiteboard < screens
                          ? windows_[std::size_t(state_.Whiteboard)].Window.get()
                          : nullptr;
  return choiceEnded;
}

// The event is raised outside the lock so that a handler can call the set again.
void ScreenInkSet::Command(ScreenInkCommand command) {
  bool choiceEnded = false;
  {
    std::lock_guard lock(lock_);
    choiceEnded = CommandLocked(command);
  }
  if (choiceEnded) ChoosingCancelled.Raise();
}

void ScreenInkSet::WriteTextForTest(std::string text) {
  bool choiceEnded = false;
  {
    std::lock_guard lock(lock_);
    if (closed_) return;
    // Drawing is turned on first when needed, which may end a choice in progress. The text then
    // goes to the first window, the leftmost.
    if (state_.Mode != ScreenInkMode::Draw) choiceEnded = CommandLocked(ScreenInkCommand::Draw);
    if (!windows_.empty()) windows_.front().Window->WriteTestText(std::move(text));
  }
  if (choiceEnded) ChoosingCancelled.Raise();
}

void ScreenInkSet::ChooseAroundPointerForTest(std::int32_t width, std::int32_t height) {
  std::lock_guard lock(lock_);
  if (closed_) return;
  Reconcile(false);
  if (windows_.empty()) return;
  const std::int32_t screen = PointerScreen();
  // Set by hand because no plan is used here. Without it WindowSelectionEnded would drop the
  // result.
  state_.Selecting = true;
  // A pointer on no monitor gives -1, which becomes the first window.
  windows_[std::size_t(std::max(screen, 0))].Window->ChooseAroundPointer(width, height);
}

void ScreenInkSet::SetHolding(bool on) {
  std::lock_guard lock(lock_);
  if (closed_) return;
  // Only turning it on needs windows for the present monitors; turning it off concerns those
  // already there.
  if (on) Reconcile(false);
  for (const Entry& entry : windows_) entry.Window->SetHolding(on);
}

void ScreenInkSet::Apply(const ScreenInkSettings& settings) {
  std::lock_guard lock(lock_);
  // Kept as well as passed on, because OpenFor opens later windows with it. SetWheels does the
  // same with wheels_.
  settings_ = settings;
  for (const Entry& entry : windows_) entry.Window->Apply(settings);
}

void ScreenInkSet::SetWheels(const HotkeySettings& wheels) {
  std::lock_guard lock(lock_);
  wheels_ = wheels;
  for (const Entry& entry : windows_) entry.Window->SetWheels(wheels);
}

void ScreenInkSet::ShowNote(std::int32_t x, std::int32_t y, std::string text) {
  std::lock_guard lock(lock_);
  if (closed_) return;
  Reconcile(false);
  if (windows_.empty()) return;
  // A point on no monitor falls back to the first window, so the note is still shown.
  const auto under = std::find_if(windows_.begin(), windows_.end(),
                                  [&](const Entry& entry) { return entry.Monitor.Contains(x, y); });
  (under != windows_.end() ? *under : windows_.front()).Window->ShowNote(x, y, std::move(text));
}

// Without a target, home is the monitor that holds the point (0, 0). One at Left -1920 with width
// 1920 ends at 0 and does not count, since its right edge must be above 0. With a target,
// SharedWindow is asked with this monitor as the only candidate, and index 0 means it was picked.
bool ScreenInkSet::IsHome(const Rect& monitor) const {
  if (!target_) {
    return monitor.Left <= 0 && monitor.Top <= 0 && monitor.Left + monitor.Width > 0 &&
           monitor.Top + monitor.Height > 0;
  }
  const InkRect only[] = {RectOf(monitor)};
  return SharedWindow::MonitorOf(*target_, only) == 0;
}

IScreenInkWindow* ScreenInkSet::Home() const {
  for (const Entry& entry : windows_)
    if (IsHome(entry.Monitor)) return entry.Window.get();
  return nullptr;
}

// A target that spans two monitors shows guests on both: from X 1800 to 2100 it overlaps one that
// ends at 1920 and one that starts there.
bool ScreenInkSet::ShowsGuests(const Rect& monitor) const {
  return IsHome(monitor) || (target_ && Overlap(*target_, RectOf(monitor)));
}

std::vector<IScreenInkWindow*> ScreenInkSet::GuestWindows() const {
  std::vector<IScreenInkWindow*> windows;
  for (const Entry& entry : windows_)
    if (ShowsGuests(entry.Monitor)) windows.push_back(entry.Window.get());
  return windows;
}

// A hidden target is passed on as no place at all. With no target the whole monitor takes its
// role.
void ScreenInkSet::Place(IScreenInkWindow& window, const Rect& monitor) const {
  if (targetHidden_) {
    window.PlaceGuestTarget(std::nullopt);
    return;
  }
  const InkRect surface = RectOf(monitor);
  window.PlaceGuestTarget(SharedWindow::OnSurface(target_.value_or(surface), false, {}, surface));
}

// Sends only what is not empty, so it can fill a window but not clear one. FollowTarget clears
// with empty lists.
void ScreenInkSet::HandMarks(IScreenInkWindow& window) const {
  if (!guestMarkup_->empty()) window.ShowGuestMarkup(guestMarkup_);
  if (!guestOverlay_.Texts->empty() || !guestOverlay_.Pointers->empty()) window.ShowGuestOverlay(guestOverlay_);
}

void ScreenInkSet::ShowGuestMarkup(GuestList<GuestStroke> strokes) {
  std::lock_guard lock(lock_);
  if (closed_) return;
  // Stored before Reconcile so that a window opened by it already gets the new strokes.
  // ShowGuestOverlay keeps the same order.
  guestMarkup_ = std::move(strokes);
  Reconcile(false);
  for (IScreenInkWindow* window : GuestWindows()) window->ShowGuestMarkup(guestMarkup_);
}

void ScreenInkSet::ShowGuestOverlay(GuestOverlay overlay) {
  std::lock_guard lock(lock_);
  if (closed_) return;
  guestOverlay_ = std::move(overlay);
  Reconcile(false);
  for (IScreenInkWindow* window : GuestWindows()) window->ShowGuestOverlay(guestOverlay_);
}

// Moments are passed on but not kept, so a window opened later does not show earlier ones.
void ScreenInkSet::AddGuestMoments(GuestMoments moments) {
  std::lock_guard lock(lock_);
  if (closed_) return;
  Reconcile(false);
  for (IScreenInkWindow* window : GuestWindows()) window->AddGuestMoments(moments);
}

void ScreenInkSet::MirrorHostInk(bool on) {
  std::lock_guard lock(lock_);
  if (closed_) return;
  // Set before Reconcile, so that a home window opened by it starts mirroring at once.
  mirroring_ = on;
  Reconcile(false);
  if (IScreenInkWindow* home = Home()) home->MirrorHostInk(on);
}

// Moves the guests' marks to the windows the new target touches. The old home and the windows
// showing guests must be noted before target_ changes, because both are worked out from it; the
// difference between before and after then tells which windows to clear, fill or switch.
void ScreenInkSet::FollowTarget(std::optional<InkRect> target, bool hidden) {
  std::lock_guard lock(lock_);
  if (closed_) return;
  IScreenInkWindow* const oldHome = Home();
  const std::vector<IScreenInkWindow*> showed = GuestWindows();
  target_ = target;
  targetHidden_ = hidden;
  Reconcile(false);
  IScreenInkWindow* const home = Home();
  const std::vector<IScreenInkWindow*> shows = GuestWindows();
  // A window the reconcile closed is no longer among the old ones.
  for (IScreenInkWindow* window : showed) {
    if (IndexOf(window) < 0 || Holds(shows, window)) continue;
    window->ShowGuestMarkup(EmptyGuestList<GuestStroke>());
    window->ShowGuestOverlay(GuestOverlay::Empty());
  }
  // An old home that Reconcile closed is no longer in the list and is not told.
  if (oldHome != nullptr && oldHome != home && IndexOf(oldHome) >= 0) oldHome->MirrorHostInk(false);
  for (const Entry& entry : windows_) {
    IScreenInkWindow* const window = entry.Window.get();
    if (!Holds(shows, window)) continue;
    Place(*window, entry.Monitor);
    // Windows that already showed guests have the marks and need only the new place.
    if (!Holds(showed, window)) HandMarks(*window);
    if (window == home && home != oldHome && mirroring_) window->MirrorHostInk(true);
  }
}

// Raises the combined mode only when it changes, so a second window's report that leaves it the
// same raises nothing. A report from a window no longer held is dropped.
void ScreenInkSet::WindowModeChanged(const IScreenInkWindow* window, ScreenInkMode mode) {
  ScreenInkMode combined;
  {
    std::lock_guard lock(lock_);
    const std::int32_t index = IndexOf(window);
    if (index < 0) return;
    windows_[std::size_t(index)].Reported = mode;
    combined = CombinedLocked();
    if (combined == lastMode_) return;
    lastMode_ = combined;
  }
  ModeChanged.Raise(combined);
}

// The first window to end the choice settles it. Clearing Selecting before the others are
// cancelled means their own endings, which come back here, are dropped and just one event is
// raised.
void ScreenInkSet::WindowSelectionEnded(const IScreenInkWindow* window, const std::optional<ScreenGrab>& grab) {
  {
    std::lock_guard lock(lock_);
    if (!state_.Selecting) return;
    state_.Selecting = false;
    // The dimmed view ends on every other monitor.
    for (const Entry& entry : windows_)
      if (entry.Window.get() != window) entry.Window->Command(ScreenInkCommand::CancelCapture);
  }
  if (grab) {
    Grabbed.Raise(*grab);
  } else {
    ChoosingCancelled.Raise();
  }
}

void ScreenInkSet::WindowStoppedByDisplayChange() {
  std::lock_guard lock(lock_);
  // Selecting is carried over, so a choice still open can be ended and reported by its window.
  state_ = {ScreenInkMode::Off, -1, state_.Selecting};
  whiteboardWindow_ = nullptr;
}

// Only the first failure is raised, and none after closing. Setting closed_ also makes later
// commands do nothing.
void ScreenInkSet::WindowFailed(const std::string& message) {
  {
    std::lock_guard lock(lock_);
    if (closed_) return;
    closed_ = true;
  }
  Failed.Raise(message);
}

// Asks the windows to close without waiting. Their entries stay until Dispose collects them.
void ScreenInkSet::Close() {
  std::lock_guard lock(lock_);
  closed_ = true;
  for (const Entry& entry : windows_) entry.Window->Close();
}

// Takes the windows out under the lock but closes and waits without it, since a window's thread
// may be in a handler that needs lock_ before it can end. A second call finds both lists empty and
// returns at once.
void ScreenInkSet::Dispose() {
  std::vector<std::shared_ptr<IScreenInkWindow>> windows;
  {
    std::lock_guard lock(lock_);
    closed_ = true;
    for (Entry& entry : windows_) windows.push_back(std::move(entry.Window));
    windows_.clear();
    windows.insert(windows.end(), retired_.begin(), retired_.end());
    retired_.clear();
    whiteboardWindow_ = nullptr;
  }
  // Every window is asked first, so that they all end at once; then one deadline for all.
  for (const auto& window : windows) window->Close();
  const auto deadline = std::chrono::steady_clock::now() + kDisposeWait;
  // With 2 seconds for all, a first window that takes 1.5 leaves 0.5 for the rest.
  for (const auto& window : windows) window->WaitUntil(deadline);
}

}  // namespace pelmorant
