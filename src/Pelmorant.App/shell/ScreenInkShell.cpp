/*
 * Keeps one set of ink windows, opened when something first needs it, and turns its events into
 * work for the view model, the main window, the clipboard and a waiting screen recording. lock_
 * guards the set, the pending part choice and the state replayed into a new set. Ink() talks to a
 * set under the lock while opening it; the other methods copy the pointer, release the lock and
 * then call the set. A finished grab answers the part choice, becomes a Snapshot or is read as
 * text. hiddenForGrab_ remembers that the window was hidden, and posted work holds a weak copy of
 * self_ so that it does nothing once the shell is gone.
 */
#include "Pelmorant.App/shell/ScreenInkShell.h"

#include <algorithm>

#include "engine/screen/ScreenText.h"
#include "engine/text/TextPaster.h"
#include "model/core/ExceptionText.h"
#include "model/photo/PhotoPixels.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

// Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx). An "é" stored as C3 A9
// counts once: C3 is counted and A9 is not.
std::size_t CodePoints(const std::string& text) {
  return std::size_t(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

ScreenInkShell::ScreenInkShell(Setup setup)
    : setup_(std::move(setup)), self_(std::make_shared<ScreenInkShell*>(this)) {}

ScreenInkShell::~ScreenInkShell() { Dispose(); }

void ScreenInkShell::WithViewModel(std::function<void(MainViewModel&)> work) const {
  // The checks run inside the posted work, not before it, because the quit or the end of this
  // object can come while the work waits in the queue.
  setup_.Ui->Post([this, weak = std::weak_ptr<ScreenInkShell*>(self_), work = std::move(work)] {
    if (weak.expired() || Quitting() || !setup_.ViewModel) return;
    if (const std::shared_ptr<MainViewModel> viewModel = setup_.ViewModel()) work(*viewModel);
  });
}

std::shared_ptr<ScreenInkSet> ScreenInkShell::Opened() {
  std::lock_guard lock(lock_);
  return set_;
}

// Holds lock_ during the whole opening, so two threads cannot open two sets. lock_ is not
// recursive: never call this, or Opened(), with it held. While quitting it still returns a set
// that is already open.
std::shared_ptr<ScreenInkSet> ScreenInkShell::Ink() {
  std::lock_guard lock(lock_);
  if (set_ || Quitting()) return set_;
  try {
    std::shared_ptr<ScreenInkSet> set = setup_.Open(settings_);
    // Subscribed before the replay below, so events raised by the replay are not missed.
    Subscribe(set);
    set->SetWheels(wheels_);
    set->FollowTarget(followed_, followedHidden_);
    set->ShowGuestMarkup(guestMarkup_);
    set->ShowGuestOverlay(guestOverlay_);
    if (mirrorHostInk_) set->MirrorHostInk(true);
    // Stored last: if a step above throws, set_ stays empty and the next call tries to open again.
    set_ = std::move(set);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    Log("Could not open Screen Ink: " + DescribeException(error));
    WithViewModel([message = ExceptionMessage(error)](MainViewModel& viewModel) {
      viewModel.SetErrorMessage("Could not draw on the screen: " + message);
    });
  }
  return set_;
}

void ScreenInkShell::Subscribe(const std::shared_ptr<ScreenInkSet>& set) {
  const std::weak_ptr<ScreenInkShell*> weak = self_;
  // The Failed handler is kept by the set itself, so a shared pointer to the set in it would be a
  // cycle that keeps the set alive for good.
  const std::weak_ptr<ScreenInkSet> failing = set;
  set->ChoosingCancelled.Subscribe([this, weak] {
    if (!weak.lock()) return;
    EndPartChoice(std::nullopt);
    // EndPartChoice posts this only when a part choice was pending. A cancelled Snapshot or text
    // capture has none, so the window is brought back from here; after a part choice the second
    // post finds the flag cleared and does nothing.
    setup_.Ui->Post([weak] {
      if (const auto self = weak.lock()) (*self)->ShowAfterGrab();
    });
  });
  set->Grabbed.Subscribe([this, weak](const ScreenGrab& grab) {
    if (weak.lock()) Grabbed(grab);
  });
  set->ModeChanged.Subscribe([this, weak](ScreenInkMode mode) {
    if (weak.lock()) WithViewModel([mode](MainViewModel& viewModel) { viewModel.SetScreenInkMode(mode); });
  });
  set->Wheeled.Subscribe([this, weak](InkWheel wheel, std::int32_t steps, bool writing) {
    if (weak.lock())
      WithViewModel([=](MainViewModel& viewModel) { viewModel.StepScreenInk(wheel, steps, writing); });
  });
  set->HostInkChanged.Subscribe([this, weak](const std::vector<std::string>& messages) {
    if (weak.lock()) WithViewModel([messages](MainViewModel& viewModel) { viewModel.SendHostInk(messages); });
  });
  set->Failed.Subscribe([this, weak, failing](const std::string& message) {
    if (!weak.lock()) return;
    setup_.Ui->Post([this, weak, failing, message] {
      const auto set = failing.lock();
      if (weak.lock() && set) Failed(set, message);
    });
  });
}

void ScreenInkShell::Failed(const std::shared_ptr<ScreenInkSet>& set, const std::string& message) {
  {
    std::lock_guard lock(lock_);
    // Ignores a report from a set that is no longer the current one. If one set reports twice and
    // a new one was opened in between, the second report must not close the new set.
    if (set_ != set) return;
    set_.reset();
  }
  // Called with lock_ released, as is EndPartChoice, which takes the lock itself. With set_ now
  // empty, the next Ink() opens a fresh set.
  set->Dispose();
  EndPartChoice(std::nullopt);
  if (setup_.ViewModel) {
    if (const std::shared_ptr<MainViewModel> viewModel = setup_.ViewModel()) {
      viewModel->SetScreenInkMode(ScreenInkMode::Off);
      viewModel->SetErrorMessage("Screen Ink stopped: " + message + " (details in " + setup_.LogPath + ")");
    }
  }
  ShowAfterGrab();
}

void ScreenInkShell::Command(ScreenInkCommand command) {
  if (const std::shared_ptr<ScreenInkSet> set = Ink()) set->Command(command);
}

void ScreenInkShell::Requested(ScreenInkCommand command) {
  if ((command == ScreenInkCommand::CaptureText || command == ScreenInkCommand::Snapshot) && setup_.HideWindow) {
    // The flag records that a ShowAfterGrab is owed. Hiding comes before the command so that the
    // window is out of the way when the choice starts.
    hiddenForGrab_ = true;
    setup_.HideWindow();
  }
  if (const std::shared_ptr<ScreenInkSet> set = Ink()) {
    set->Command(command);
  } else {
    // Without a set no grab or cancel event will come, so nothing else would bring the window
    // back.
    ShowAfterGrab();
  }
}

void ScreenInkShell::SetHolding(bool held) {
  const std::shared_ptr<ScreenInkSet> set = held ? Ink() : Opened();
  if (set) set->SetHolding(held);
}

void ScreenInkShell::Apply(const ScreenInkSettings& settings) {
  std::shared_ptr<ScreenInkSet> set;
  {
    // Storing the value and reading set_ under one lock means no set misses it: one opened later
    // gets it from Ink(), one already open from the call below. SetWheels and FollowTarget work
    // the same way.
    std::lock_guard lock(lock_);
    settings_ = settings;
    set = set_;
  }
  if (set) set->Apply(settings);
}

void ScreenInkShell::ShowGuestMarkup(GuestList<GuestStroke> strokes) {
  {
    std::lock_guard lock(lock_);
    // Stored before Ink() is called, so a set opened by this call already gets the strokes in its
    // replay. An empty list is still stored and sent to an open set, to clear what it shows, but
    // opens none.
    guestMarkup_ = strokes;
  }
  const bool any = !strokes->empty();
  if (const std::shared_ptr<ScreenInkSet> set = any ? Ink() : Opened()) set->ShowGuestMarkup(std::move(strokes));
}

void ScreenInkShell::ShowGuestOverlay(GuestOverlay overlay) {
  {
    std::lock_guard lock(lock_);
    guestOverlay_ = overlay;
  }
  const bool any = !overlay.Texts->empty() || !overlay.Pointers->empty();
  if (const std::shared_ptr<ScreenInkSet> set = any ? Ink() : Opened()) set->ShowGuestOverlay(std::move(overlay));
}

// Moments are not stored, unlike the markup and the overlay: a set opened later is not given
// earlier ones, and they are dropped when no set can be opened.
void ScreenInkShell::AddGuestMoments(GuestMoments moments) {
  if (const std::shared_ptr<ScreenInkSet> set = moments.IsEmpty() ? Opened() : Ink()) {
    set->AddGuestMoments(std::move(moments));
  }
}

void ScreenInkShell::MirrorHostInk(bool on) {
  {
    std::lock_guard lock(lock_);
    mirrorHostInk_ = on;
  }
  if (const std::shared_ptr<ScreenInkSet> set = on ? Ink() : Opened()) set->MirrorHostInk(on);
}

// Never opens a set: the place is only remembered until something else opens one.
void ScreenInkShell::FollowTarget(std::optional<InkRect> target, bool hidden) {
  std::shared_ptr<ScreenInkSet> set;
  {
    std::lock_guard lock(lock_);
    followed_ = target;
    followedHidden_ = hidden;
    set = set_;
  }
  if (set) set->FollowTarget(target, hidden);
}

void ScreenInkShell::SetWheels(const HotkeySettings& hotkeys) {
  std::shared_ptr<ScreenInkSet> set;
  {
    std::lock_guard lock(lock_);
    wheels_ = hotkeys;
    set = set_;
  }
  if (set) set->SetWheels(hotkeys);
}

Task<std::optional<PixelRect>> ScreenInkShell::ChoosePartOfScreen() {
  auto choice = std::make_shared<PartChoice>();
  {
    std::lock_guard lock(lock_);
    // One choice at a time: a second caller gets none at once and the first choice goes on
    // undisturbed.
    if (pendingChoice_) co_return std::nullopt;
    pendingChoice_ = choice;
  }
  setup_.Ui->Post([this, weak = std::weak_ptr<ScreenInkShell*>(self_), choice] {
    if (weak.expired() || Quitting()) return;
    // Hiding under lock_ orders it against EndPartChoice. If the choice is still pending, its end
    // comes later and posts the show after this hide; if it has already ended, the window is left
    // visible. HideWindow must therefore not call back into a method that takes lock_.
    std::lock_guard lock(lock_);
    if (pendingChoice_ != choice || !setup_.HideWindow) return;
    hiddenForGrab_ = true;
    setup_.HideWindow();
  });
  const std::shared_ptr<ScreenInkSet> set = Ink();
  if (set) set->Command(ScreenInkCommand::ChoosePart);
  // If choosing did not start, no event would ever complete the choice and the wait below would
  // not end. If the answer has already come, pendingChoice_ is empty and this does nothing.
  if (!set || !set->Choosing()) EndPartChoice(std::nullopt);
  // The answer comes on the UI thread, where the recording asked.
  const std::optional<ScreenGrab> grab = co_await choice->WaitAsync(*setup_.Ui);
  if (!grab) co_return std::nullopt;
  co_return PixelRect{grab->Left, grab->Top, grab->Width, grab->Height};
}

void ScreenInkShell::EndPartChoice(std::optional<ScreenGrab> grab) {
  std::shared_ptr<PartChoice> choice;
  {
    std::lock_guard lock(lock_);
    // Taking the choice out under the lock lets only one of several racing endings (a grab, a
    // cancel, a failure, Dispose) complete it.
    choice = std::exchange(pendingChoice_, nullptr);
  }
  if (!choice) return;
  choice->Complete(std::move(grab));
  setup_.Ui->Post([weak = std::weak_ptr<ScreenInkShell*>(self_)] {
    if (const auto self = weak.lock()) (*self)->ShowAfterGrab();
  });
}

void ScreenInkShell::ShowAfterGrab() {
  // The exchange shows the window once for each hide, however many endings ask. While quitting,
  // the window stays as it is.
  if (Quitting() || !hiddenForGrab_.exchange(false)) return;
  if (setup_.ShowWindow) setup_.ShowWindow();
}

void ScreenInkShell::Grabbed(const ScreenGrab& grab) {
  if (grab.Part) {
    EndPartChoice(grab);
    return;
  }
  const auto onFailure = [this, weak = std::weak_ptr<ScreenInkShell*>(self_)](std::exception_ptr error) {
    if (!weak.expired()) Log("Screen Ink's picture went nowhere: " + DescribeException(error));
  };
  if (grab.Snapshot) {
    // Posted because the Snapshot uses the view model and the window, which belong to the UI
    // thread. Text reading below starts at once and posts only its result.
    setup_.Ui->Post([this, weak = std::weak_ptr<ScreenInkShell*>(self_), grab, onFailure] {
      if (!weak.expired()) StartDetached(TakeSnapshotAsync(grab), onFailure);
    });
  } else {
    StartDetached(ReadGrabbedTextAsync(grab), onFailure);
  }
}

Task<> ScreenInkShell::TakeSnapshotAsync(ScreenGrab grab) {
  const std::shared_ptr<MainViewModel> viewModel = setup_.ViewModel ? setup_.ViewModel() : nullptr;
  if (!viewModel || Quitting()) co_return;
  Log("Snapshot: " + std::to_string(grab.Width) + "x" + std::to_string(grab.Height) + ".");
  // Unlike ShowAfterGrab, this shows the window even when it was not hidden, as after a hotkey.
  // Clearing the flag keeps a later ShowAfterGrab from showing it again.
  hiddenForGrab_ = false;
  if (setup_.ShowWindow) setup_.ShowWindow();
  std::exception_ptr error;
  try {
    const std::optional<std::string> path =
        co_await viewModel->SaveSnapshotAsync(PhotoPixels(grab.Pixels, grab.Width, grab.Height));
    if (path && setup_.OpenInPhoto) co_await setup_.OpenInPhoto(*path);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    Log("Snapshot failed: " + DescribeException(error));
    viewModel->ShowError("Could not take the Snapshot: " + ExceptionMessage(error));
  }
}

// Takes the grab by value, so the pixels stay alive in the coroutine while the read is awaited. A
// refusal returned in the Result goes on to CopyGrabbedText as its message; an exception is logged
// and noted here instead.
Task<> ScreenInkShell::ReadGrabbedTextAsync(ScreenGrab grab) {
  std::exception_ptr error;
  try {
    const Result<std::string> read = co_await ScreenText::ReadAsync(*setup_.Pool, *grab.Pixels, grab.Width, grab.Height);
    const std::string text = read.Ok() ? read.Value() : std::string();
    const std::optional<std::string> refusal = read.Error();
    if (setup_.TestRun && !refusal) {
      std::string shown = text;
      // Keeps the text on one log line: in "a\nb" the break at 1 becomes " | ", and the search
      // goes on at 4, the "b".
      for (std::size_t at = 0; (at = shown.find('\n', at)) != std::string::npos; at += 3) shown.replace(at, 1, " | ");
      Log("Test: screen text read \"" + shown + "\".");
    }
    setup_.Ui->Post([this, weak = std::weak_ptr<ScreenInkShell*>(self_), grab, text, refusal] {
      if (!weak.expired()) CopyGrabbedText(grab, text, refusal);
    });
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    Log("Reading text from the screen failed: " + DescribeException(error));
    if (const std::shared_ptr<ScreenInkSet> set = Opened()) set->ShowNote(grab.CenterX, grab.CenterY, "Could not read text there");
    setup_.Ui->Post([weak = std::weak_ptr<ScreenInkShell*>(self_)] {
      if (const auto self = weak.lock()) (*self)->ShowAfterGrab();
    });
  }
}

void ScreenInkShell::CopyGrabbedText(const ScreenGrab& grab, const std::string& text,
                                     const std::optional<std::string>& error) {
  // Every way out, a throw included, must reach ShowAfterGrab, or a window hidden for the capture
  // would stay hidden.
  try {
    std::string result;
    if (error) {
      result = *error;
    } else if (text.empty()) {
      result = "No text found there";
    } else if (setup_.Paster && setup_.Paster().Copy(text)) {
      // Counts line breaks plus one: "a\nb" has one break and gives "Copied 2 lines of text".
      const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
      result = "Copied " + std::to_string(lines) + " line" + (lines == 1 ? "" : "s") + " of text";
      if (const std::shared_ptr<MainViewModel> viewModel = setup_.ViewModel ? setup_.ViewModel() : nullptr)
        viewModel->ShowToast(result);
    } else {
      result = "Could not copy: another app holds the clipboard";
    }
    Log("Screen text: read " + std::to_string(grab.Width) + "x" + std::to_string(grab.Height) + ", " +
        (error ? *error : std::to_string(CodePoints(text)) + " characters") + "; " + result + ".");
    if (const std::shared_ptr<ScreenInkSet> set = Opened()) set->ShowNote(grab.CenterX, grab.CenterY, result);
  } catch (...) {
    ShowAfterGrab();
    throw;
  }
  ShowAfterGrab();
}

void ScreenInkShell::Close() {
  // The set stays in set_ after this, so Opened() still returns it until Dispose.
  if (const std::shared_ptr<ScreenInkSet> set = Opened()) set->Close();
}

void ScreenInkShell::Dispose() {
  std::shared_ptr<ScreenInkSet> set;
  {
    std::lock_guard lock(lock_);
    // Emptying set_ first makes a second call harmless, as when the destructor follows an explicit
    // Dispose. Ending the choice afterwards lets a waiting ChoosePartOfScreen finish with none.
    set = std::exchange(set_, nullptr);
  }
  if (set) set->Dispose();
  EndPartChoice(std::nullopt);
}

}  // namespace pelmorant
