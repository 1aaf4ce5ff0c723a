#include "engine/text/TextPaster.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "model/core/ExceptionText.h"
#include "model/core/RunOffThread.h"
#include "platform/a11y/FocusedText.h"
#include "platform/desktop/front/ActiveWindow.h"
#include "platform/desktop/front/KeyboardInput.h"
#include "platform/desktop/front/X11Clipboard.h"
#include "platform/hotkeys/KeyboardState.h"

namespace pelmorant {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kKeysUpLimit = 2s;
constexpr auto kKeysPoll = 10ms;
constexpr auto kCopyWait = 600ms;
constexpr auto kFetchWait = 2s;
constexpr auto kFieldPoll = 15ms;
// The keysyms of the shortcuts' letters.
constexpr std::uint32_t kC = 'c', kA = 'a', kV = 'v', kZ = 'z';

constexpr const char* kBusy = "Another app is holding the clipboard. Try again.";
constexpr const char* kNothingSelected = "Nothing was selected, so type or paste the text here.";
constexpr const char* kOutsideX =
    "Nothing was selected, so type or paste the text here. (Apps outside the X11 display, such as native Wayland "
    "apps, cannot be copied from.)";
constexpr const char* kNotInFront = "The app you were in is no longer in front, so nothing was copied. Try again.";

// The text as the formats other apps ask for; `secret` marks it for clipboard histories to skip.
std::vector<ClipboardFormat> TextFormats(const std::string& text, bool secret) {
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  std::vector<ClipboardFormat> formats = {{"UTF8_STRING", "UTF8_STRING", 8, bytes},
                                          {"text/plain;charset=utf-8", "text/plain;charset=utf-8", 8, bytes},
                                          {"TEXT", "UTF8_STRING", 8, bytes}};
  if (secret) formats.push_back({"x-kde-passwordManagerHint", "x-kde-passwordManagerHint", 8, {'s', 'e', 'c', 'r', 'e', 't'}});
  return formats;
}

bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

}  // namespace

TextPaster::TextPaster(IExecutor& back, Line log, Line showError)
    : back_(back),
      log_(std::move(log)),
      showError_(std::move(showError)),
      keys_(KeyboardState::Open()),
      input_(KeyboardInput::Open()),
      front_(ActiveWindow::Open()),
      clipboard_(X11Clipboard::Open()) {}

TextPaster::~TextPaster() = default;

Task<TextPaster::Copied> TextPaster::CopySelectionAsync(std::function<bool()> canSelectAll,
                                                        std::function<bool()> stillInFront) {
  return RunOffThread<Copied>(thread_, back_, [this, canSelectAll = std::move(canSelectAll),
                                               stillInFront = std::move(stillInFront)] {
    try {
      return CopySelectionNow(canSelectAll, stillInFront);
    } catch (...) {
      const auto error = std::current_exception();
      log_("Rewrite: copying the selection failed: " + DescribeException(error));
      return Copied{Result<std::string>::Fail("Could not copy the selection: " + ExceptionMessage(error)), false};
    }
  });
}

Task<bool> TextPaster::Paste(std::string text, std::function<void()> onFailed, std::function<bool()> stillInFront,
                             bool undoable) {
  return RunOffThread<bool>(thread_, back_, [this, text = std::move(text), onFailed = std::move(onFailed),
                                             stillInFront = std::move(stillInFront), undoable] {
    try {
      return PasteNow(text, onFailed, stillInFront, undoable);
    } catch (...) {
      const auto error = std::current_exception();
      log_("Paste failed: " + DescribeException(error));
      showError_("Could not paste the text: " + ExceptionMessage(error));
      if (onFailed) onFailed();
      return false;
    }
  });
}

Task<TextPaster::UndoOutcome> TextPaster::UndoAsync(std::function<bool()> stillInFront) {
  return RunOffThread<UndoOutcome>(thread_, back_, [this, stillInFront = std::move(stillInFront)] {
    return UndoNow(stillInFront);
  });
}

Task<> TextPaster::WaitForQueueAsync() {
  co_await ResumeOn(thread_);
  co_await ResumeOn(back_);
}

bool TextPaster::KeysUp() {
  if (!keys_) return true;
  const auto start = Clock::now();
  for (;;) {
    const KeyboardState::Held held = keys_->Read();
    if (held.Modifiers == 0 && !held.RightAlt) return true;
    if (Clock::now() - start > kKeysUpLimit) return false;
    std::this_thread::sleep_for(kKeysPoll);
  }
}

TextPaster::Copied TextPaster::CopySelectionNow(const std::function<bool()>& canSelectAll,
                                                const std::function<bool()>& stillInFront) {
  const auto fail = [this](const std::string& user, const std::string& reason, bool whole = false) {
    log_("Rewrite: " + reason);
    return Copied{Result<std::string>::Fail(user), whole};
  };
  if (!KeysUp()) {
    return fail("Let go of the keys once the hotkey is pressed, then try again.",
                "the hotkey's keys were still held 2 s later, so nothing was copied.");
  }
  const std::optional<FrontWindow> front = front_ && input_ && clipboard_ ? front_->Read() : std::nullopt;
  if (!front) return fail(kOutsideX, "no X11 window is in front, so nothing was copied.");
  const std::optional<ClipboardSnapshot> saved = clipboard_->Take();
  if (!saved) return fail(kBusy, "another app is holding the clipboard.");
  const std::uint32_t sequence = clipboard_->Sequence();
  const auto inFront = [&] { return stillInFront ? stillInFront() : front_->HoldsFocus(front->Id); };
  // Each shortcut goes only where the copy began.
  const auto press = [&](std::uint32_t key) -> std::optional<Copied> {
    if (!inFront()) return fail(kNotInFront, "the app was no longer in front, so no key was pressed.");
    if (input_->SendCtrl(key) < 4) {
      const std::string letter(1, static_cast<char>(key - 'a' + 'A'));
      return fail("The display server did not let Pelmorant press Ctrl+" + letter + ". Try again.",
                  "the display server did not send Ctrl+" + letter + " (X error " +
                      std::to_string(input_->LastError()) + ").");
    }
    return std::nullopt;
  };
  if (auto failed = press(kC)) return *failed;
  bool whole = false;
  if (!clipboard_->WaitForChange(sequence, kCopyWait)) {
    if (!canSelectAll || !canSelectAll()) {
      return fail(kNothingSelected, "nothing was selected and the focus is not an editable box, so no Ctrl+A.");
    }
    if (auto failed = press(kA)) return *failed;
    if (auto failed = press(kC)) return *failed;
    whole = true;
    if (!clipboard_->WaitForChange(sequence, kCopyWait)) {
      return fail(kOutsideX, "the app copied nothing within " + std::to_string(kCopyWait.count()) +
                                 " ms, nor after Ctrl+A.", true);
    }
  }
  const X11Clipboard::TextReading copied = clipboard_->ReadText();
  if (copied.Busy) return fail(kBusy, "the clipboard was busy after the copy, so the copy stays on it.");
  Restore(*saved, "Rewrite");
  if (!copied.Text || IsBlank(*copied.Text)) return fail(kNothingSelected, "the app copied no text.", whole);
  return Copied{Result<std::string>::Success(*copied.Text), whole};
}

bool TextPaster::Restore(const ClipboardSnapshot& saved, const std::string& context) {
  std::vector<ClipboardFormat> formats;
  if (saved.Whole) {
    formats = saved.Formats;
  } else {
    log_(context + ": the clipboard held more than " + std::to_string(X11Clipboard::kSnapshotBudget >> 20) +
         " MiB or answered too slowly, so only its text comes back.");
    const std::optional<std::string> text = saved.Text();
    // Without its text the copy stays: a part of a picture is worth less than the copy.
    if (!text) return true;
    formats = TextFormats(*text, false);
  }
  // Put back by us, the user's copy too stays out of clipboard histories.
  if (!formats.empty() && !saved.Find("x-kde-passwordManagerHint")) {
    formats.push_back({"x-kde-passwordManagerHint", "x-kde-passwordManagerHint", 8, {'s', 'e', 'c', 'r', 'e', 't'}});
  }
  if (clipboard_->Offer(std::move(formats))) return true;
  log_(context + ": the text copied before could not be put back on the clipboard.");
  return false;
}

void TextPaster::Fail(const std::string& reason, const std::function<void()>& onFailed) {
  log_("Text not pasted: " + reason + ".");
  showError_("Could not paste the text: " + reason + ". Try again.");
  if (onFailed) onFailed();
}

bool TextPaster::PasteNow(const std::string& text, const std::function<void()>& onFailed,
                          const std::function<bool()>& stillInFront, bool undoable) {
  // Any paste changes the field, so an earlier paste can no longer be checked.
  pasted_.reset();
  if (!KeysUp()) {
    Fail("Ctrl, Alt, Shift or Super was still held 2 s after the hotkey (let go of the keys once it is pressed)",
         onFailed);
    return false;
  }
  if (!front_ || !input_ || !clipboard_) {
    Fail("the app it was meant for was no longer in front", onFailed);
    return false;
  }
  const std::optional<ClipboardSnapshot> saved = clipboard_->Take();
  if (!saved) {
    Fail("another app is holding the clipboard", onFailed);
    return false;
  }
  if (!clipboard_->Offer(TextFormats(text, true))) {
    Restore(*saved, "Paste");
    Fail("the clipboard refused the text", onFailed);
    return false;
  }
  const std::uint32_t sequence = clipboard_->Sequence();
  const std::optional<FrontWindow> front = front_->Read();
  if (!front || (stillInFront && !stillInFront())) {
    Fail("the app it was meant for was no longer in front", onFailed);
    return false;
  }
  const std::optional<std::string> before = undoable ? FieldText(*front) : std::nullopt;
  const int sent = input_->SendCtrl(kV);
  if (sent < 4) {
    Restore(*saved, "Paste");
    Fail("the display server sent only " + std::to_string(sent) + " of the 4 keys of Ctrl+V (X error " +
             std::to_string(input_->LastError()) + ")",
         onFailed);
    return false;
  }
  // Only the app in front taking a text format counts: a clipboard manager's copy does not.
  const bool taken = clipboard_->WaitForFetch(
      [&](const ClipboardFetch& fetch) {
        return IsTextTarget(fetch.Target) && (fetch.Client == front->Client || (fetch.Pid && fetch.Pid == front->Pid));
      },
      kFetchWait);
  if (!taken) {
    Fail("the app in front did not take the text", onFailed);
    return false;
  }
  // Someone else wrote the clipboard since: theirs stays.
  if (clipboard_->Sequence() == sequence && clipboard_->Owned()) Restore(*saved, "Paste");
  if (undoable) {
    // The app inserts the text after it fetched it: the field's next text is what the paste left.
    pasted_ = PastedField{before, before ? WaitForField(*front, [&](const std::string& now) { return now != *before; })
                                         : std::nullopt};
  }
  return true;
}

std::optional<std::string> TextPaster::FieldText(const FrontWindow& front) {
  if (!front.Pid) return std::nullopt;
  if (!focus_) focus_ = std::make_unique<FocusedText>();
  FocusedReading reading = focus_->Read(*front.Pid, FocusedText::kCallTimeout);
  if (reading.Password) return std::nullopt;
  return std::move(reading.Value);
}

std::optional<std::string> TextPaster::WaitForField(const FrontWindow& front,
                                                    const std::function<bool(const std::string&)>& wanted) {
  const auto end = Clock::now() + kUndoWait;
  for (;;) {
    std::optional<std::string> now = FieldText(front);
    if (now && wanted(*now)) return now;
    if (Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(kFieldPoll);
  }
}

TextPaster::UndoOutcome TextPaster::UndoNow(const std::function<bool()>& stillInFront) {
  const std::optional<PastedField> pasted = std::exchange(pasted_, std::nullopt);
  if (!KeysUp() || !input_ || !front_) return UndoOutcome::NotUndone;
  if (!stillInFront || !stillInFront()) return UndoOutcome::NotInFront;
  const std::optional<FrontWindow> front = front_->Read();
  if (!front) return UndoOutcome::NotInFront;
  // Only a field read before and after the paste, and readable now, can tell whether Ctrl+Z
  // would undo the paste or the user's later typing.
  bool checked = pasted && pasted->Before && pasted->After;
  if (checked) {
    const std::optional<std::string> now = FieldText(*front);
    if (now && *now != *pasted->After) return UndoOutcome::ChangedSince;
    checked = now.has_value();
  }
  if (input_->SendCtrl(kZ) < 4) return UndoOutcome::NotUndone;
  if (!checked) return UndoOutcome::Undone;
  const bool back = WaitForField(*front, [&](const std::string& now) { return now == *pasted->Before; }).has_value();
  return back ? UndoOutcome::Undone : UndoOutcome::NotUndone;
}

bool TextPaster::Copy(const std::string& text) {
  if (clipboard_ && clipboard_->Offer(TextFormats(text, false))) return true;
  log_("Copy: the text could not be put on the clipboard.");
  return false;
}

}  // namespace pelmorant
