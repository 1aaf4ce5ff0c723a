/*
 * Provides scripted substitutes for the text engine, the paster, the foreground window and the
 * settings that a rewrite window works with. Tests set public fields to choose what each fake
 * answers and read other public fields to see what was asked of it. The engine can hold its
 * answers back, and a released answer is posted to the caller's executor, so it arrives only when
 * the test runs that queue. The last struct wires the fakes together into one set of services.
 */
#pragma once

#include <coroutine>
#include <deque>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/text/IForeground.h"
#include "engine/text/ITextPaster.h"
#include "model/core/ManualDispatcher.h"
#include "model/rewrite/ITextEngine.h"
#include "model/rewrite/TextRewriter.h"
#include "viewmodels/text/RewriteServices.h"

namespace pelmorant {

// Keeps every question; answers at once, or holds each answer until Release.
class HeldTextEngine final : public ITextEngine {
 public:
  // Records the question and reports the busy text before a possible hold, so a test can see both
  // while the answer is still pending. With no scripted reply left it answers "Fixed.".
  Task<Result<TextAnswer>> AskAsync(TextAsk ask, std::string busyText, TextStatus status, IExecutor& resumeOn,
                                    std::stop_token cancel) override {
    Asks.push_back(std::move(ask));
    if (status) status(busyText);
    if (Hold) co_await Held{this, &resumeOn};
    // Checked after the hold, so a stop requested while the question waited is honoured. A
    // cancelled question returns before the queue is touched and leaves the scripted replies for
    // the next one.
    if (cancel.stop_requested()) co_return Result<TextAnswer>::Fail("Cancelled.");
    if (Replies.empty()) co_return Result<TextAnswer>::Success({"Fixed.", false});
    auto reply = Replies.front();
    Replies.pop_front();
    co_return reply;
  }
  // Lets the oldest held question answer.
  void Release() {
    // A question has to be waiting, since taking the front of an empty queue is undefined. The
    // coroutine is posted and not resumed here, so nothing happens until the executor runs.
    auto [handle, executor] = waiting_.front();
    waiting_.pop_front();
    executor->Post([handle] { handle.resume(); });
  }
  std::size_t Waiting() const { return waiting_.size(); }

  std::vector<TextAsk> Asks;
  std::deque<Result<TextAnswer>> Replies;
  // Read when a question arrives. Switching it off later does not free questions that already
  // wait.
  bool Hold = false;

 private:
  // Always suspends, and files the coroutine with the executor it wants to continue on.
  struct Held {
    HeldTextEngine* engine;
    IExecutor* executor;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { engine->waiting_.push_back({handle, executor}); }
    void await_resume() const noexcept {}
  };
  // Oldest first. The handles are not owned, so a held question finishes only through Release.
  std::deque<std::pair<std::coroutine_handle<>, IExecutor*>> waiting_;
};

// Scripted copies, pastes and undos, with what was asked of it.
class FakeTextPaster final : public ITextPaster {
 public:
  Task<Copied> CopySelectionAsync(std::function<bool()> canSelectAll, std::function<bool()> stillInFront) override {
    ++Copies;
    // The hook runs in the middle of the copy, which lets a test press the hotkey again while the
    // first press is still starting.
    if (DuringCopy) DuringCopy();
    CopyHadFrontCheck = static_cast<bool>(stillInFront);
    if (!Selection.Text.Ok() && canSelectAll) canSelectAll();
    co_return Selection;
  }
  Task<bool> Paste(std::string text, std::function<void()> onFailed, std::function<bool()> stillInFront,
                   bool undoable) override {
    // Recorded before the outcome is known, so failed attempts count as well.
    Pasted.push_back(text);
    if (DuringPaste) DuringPaste();
    PasteUndoable = undoable;
    // The front check comes after the hook, so the hook can still change what is in front.
    const bool ok = PasteWorks && (!stillInFront || stillInFront());
    if (!ok && onFailed) onFailed();
    co_return ok;
  }
  Task<UndoOutcome> UndoAsync(std::function<bool()>) override {
    ++Undos;
    co_return Undo;
  }
  bool Copy(const std::string& text) override {
    Clipboard.push_back(text);
    return ClipboardWorks;
  }

  Copied Selection{Result<std::string>::Success("hello world"), false};
  int Copies = 0, Undos = 0;
  bool CopyHadFrontCheck = false, PasteUndoable = false, PasteWorks = true, ClipboardWorks = true;
  std::vector<std::string> Pasted, Clipboard;
  UndoOutcome Undo = UndoOutcome::Undone;
  std::function<void()> DuringCopy, DuringPaste;
};

// One window in front, which may stop answering to its id.
class FakeForeground final : public IForeground {
 public:
  std::optional<FrontWindow> Front() override { return InFront; }
  // With Holds off, Front still reports the window but the focus check fails, which plays an app
  // that does not come back.
  bool HoldsFocus(std::uint32_t window) override { return Holds && InFront && InFront->Id == window; }
  bool Activate(std::uint32_t) override {
    ++Activations;
    return true;
  }

  // The third value differs from the 77 that ends the services below, so this window is not taken
  // for the program's own.
  std::optional<FrontWindow> InFront = FrontWindow{0x400001, 0x400000, 4242, "gedit", "Gedit", 10, 10, 800, 600};
  bool Holds = true;
  int Activations = 0;
};

// Every service of a rewrite window, each a fake that answers at once; the settings are `Stored`,
// which a save replaces.
struct FakeRewriteServices {
  ManualDispatcher Ui;
  HeldTextEngine Engine;
  TextRewriter Rewriter{Engine};
  FakeTextPaster Paster;
  FakeForeground Foreground;
  RewriteSettings Stored = RewriteSettings{}.Valid();
  // Declared last because it refers to the members above. Its callbacks capture this, so the
  // struct has to stay where it was built and must not be copied.
  RewriteServices Services{Rewriter,
                           Paster,
                           Foreground,
                           Ui,
                           Ui,
                           [] { return FocusedBox{}; },
                           [](const std::string&) {},
                           [](const std::string&) {},
                           [] { return RewriteBlock::None; },
                           [] {},
                           [this] { return Stored; },
                           [this](const RewriteSettings& settings) {
                             Stored = settings;
                             return true;
                           },
                           [] { return std::optional<std::string>("Small 1B"); },
                           77};
};

}  // namespace pelmorant
