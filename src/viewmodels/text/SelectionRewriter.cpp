#include "viewmodels/text/SelectionRewriter.h"

#include <utility>

#include "model/core/ExceptionText.h"
#include "model/core/RunOffThread.h"
#include "model/text/Utf16Units.h"

namespace pelmorant {

namespace {

RewriteSession Typed(const char* status) {
  RewriteSession session;
  session.Status = status;
  return session;
}

}  // namespace

SelectionRewriter::SelectionRewriter(RewriteServices services, ShowWindow show)
    : services_(std::move(services)), show_(std::move(show)) {}

SelectionRewriter::~SelectionRewriter() { CloseWindow(); }

void SelectionRewriter::CloseWindow() {
  if (const auto window = window_) window->Close();
  window_.reset();
}

Task<void> SelectionRewriter::StartAsync() {
  try {
    co_await Start();
  } catch (...) {
    starting_ = false;
    services_.Log("Rewrite failed to start: " + DescribeException(std::current_exception()));
    services_.ShowError("Could not start Rewrite text. Try again.");
  }
}

Task<void> SelectionRewriter::Start() {
  const std::optional<FrontWindow> front = services_.Foreground.Front();
  if (front && front->Pid == services_.OwnPid) {
    OpenEmpty();
    co_return;
  }
  if (const auto window = window_) {
    if (!window->Replaceable()) {
      window->Activate();
      co_return;
    }
    CloseWindow();
  }
  if (starting_) co_return;
  starting_ = true;
  if (OpenBlocked(front)) {
    starting_ = false;
    co_return;
  }
  if (front && (TextRewriter::IsTerminal(front->Instance) || TextRewriter::IsTerminal(front->Class))) {
    starting_ = false;
    Open(Typed(kTerminalStatus), std::nullopt, front, false);
    co_return;
  }
  std::function<bool()> stillInFront;
  if (front) stillInFront = [&foreground = services_.Foreground, id = front->Id] { return foreground.HoldsFocus(id); };
  const ITextPaster::Copied copied = co_await services_.Paster.CopySelectionAsync(
      [read = services_.ReadFocus] { return read().Editable(); }, std::move(stillInFront));
  const FocusedBox box = co_await RunOffThread<FocusedBox>(services_.Pool, services_.Ui, services_.ReadFocus);
  const std::optional<std::string> text =
      copied.Text.Ok() ? std::optional<std::string>(copied.Text.Value()) : std::nullopt;
  RewriteSession session = RewriteSession::FromCopy(text, copied.Text.Error(), copied.Whole, box);
  services_.Log(CopyLine(session, copied, box));
  starting_ = false;
  Open(std::move(session), std::nullopt, front, false);
}

std::string SelectionRewriter::CopyLine(const RewriteSession& session, const ITextPaster::Copied& copied,
                                        const FocusedBox& box) {
  std::string line = session.CanPaste ? "Rewrite: " + std::to_string(Utf16Length(session.Text)) + " characters" +
                                            (copied.Whole ? " (all of an editable box)" : " selected") + "."
                                      : "Rewrite: not pasted back (" + session.Status + ")";
  line += " Focus: read-only ";
  line += !box.ReadOnly ? "unknown" : *box.ReadOnly ? "True" : "False";
  line += ", ";
  line += box.Value ? std::to_string(Utf16Length(*box.Value)) + " characters" : "contents unknown";
  if (box.Password) line += ", password";
  return line + ".";
}

bool SelectionRewriter::OpenBlocked(const std::optional<FrontWindow>& source) {
  const RewriteBlock block = services_.Blocked();
  if (block == RewriteBlock::None) return false;
  Open(std::nullopt, TextRewriter::Message(block), source, block == RewriteBlock::NeedsModel);
  return true;
}

void SelectionRewriter::OpenEmpty() {
  try {
    if (const auto window = window_) {
      window->Activate();
      return;
    }
    if (starting_) return;
    const std::optional<FrontWindow> source = services_.Foreground.Front();
    if (!OpenBlocked(source)) Open(Typed(kEmptyStatus), std::nullopt, source, false);
    services_.Log("Rewrite: opened empty from the Text tab.");
  } catch (...) {
    services_.Log("Rewrite failed to open: " + DescribeException(std::current_exception()));
    services_.ShowError("Could not open Rewrite text. Try again.");
  }
}

void SelectionRewriter::Open(std::optional<RewriteSession> session, std::optional<std::string> message,
                             std::optional<FrontWindow> source, bool needsModel) {
  auto window = RewriteWindowModel::Make(services_, std::move(session), std::move(message), std::move(source), needsModel);
  window->CloseWanted.Subscribe([this, raw = window.get()] {
    if (window_.get() == raw) window_.reset();
  });
  window_ = window;
  show_(window);
  window->Activate();
}

}  // namespace pelmorant
