/*
 * Runs one opening of the rewrite window: user actions change the fields and raise Changed, while
 * slow work runs in detached coroutines. Those are static and hold the model weakly, so they
 * return to the UI thread and check that it still exists and is open before touching it. Make
 * comes first, then Loaded, which may submit at once. A submitted rewrite can lead on to an
 * explanation and a paste, and putting the original back can lead to an undo in the app. Each
 * rewrite and explanation is recognised by its stop state, so a replaced run writes nothing.
 */
#include "viewmodels/text/RewriteWindowModel.h"

#include <algorithm>
#include <utility>

#include "model/core/ExceptionText.h"
#include "model/text/LineEndings.h"
#include "model/text/TextChecks.h"
#include "model/text/Utf16Units.h"

namespace pelmorant {

namespace {

constexpr const char* kOpenAndWait = "Open this window and wait";

// `value` with a comma between each group of three digits, whatever the user's locale.
std::string Grouped(std::size_t value) {
  std::string digits = std::to_string(value);
  // Works from the right, so earlier insertions do not shift later positions: 1234567 becomes
  // 1234,567 and then 1,234,567. The index is signed because it drops to zero or below, which ends
  // the loop without a leading comma.
  for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

// Counts the changes from white space to anything else. White space is skipped by its full byte
// length and other text byte by byte, so the bytes of one word count once.
std::size_t WordCount(std::string_view text) {
  std::size_t words = 0;
  bool inWord = false;
  for (std::size_t at = 0; at < text.size();) {
    if (const std::size_t space = LeadingWhiteSpaceLength(text.substr(at)); space > 0) {
      inWord = false;
      at += space;
      continue;
    }
    if (!inWord) ++words;
    inWord = true;
    ++at;
  }
  return words;
}

std::string UndoText(ITextPaster::UndoOutcome outcome) {
  switch (outcome) {
    case ITextPaster::UndoOutcome::Undone:
      return "Put back in the app (its own Undo). The original is in the box here too.";
    case ITextPaster::UndoOutcome::NotInFront:
      return "⚠ The app did not come back to the front, so nothing was undone there. Use Ctrl+Z in it, or copy the "
             "original from here.";
    case ITextPaster::UndoOutcome::ChangedSince:
      return "⚠ The text in the app changed after the paste, so nothing was undone there. Use Ctrl+Z in it, or copy "
             "the original from here.";
    case ITextPaster::UndoOutcome::NotUndone:
      // Leaves the switch for the sentence below, which also serves a value not listed.
      break;
  }
  return "⚠ Ctrl+Z in the app did not bring the original back. Use Ctrl+Z in it, or copy the original from here.";
}

}  // namespace

// Defined only here, so other code cannot create one: the constructor is public for make_shared,
// yet Make stays the one way in.
struct RewriteWindowModel::Private {};

RewriteWindowModel::RewriteWindowModel(Private, RewriteServices& services) : services_(services) {}

std::shared_ptr<RewriteWindowModel> RewriteWindowModel::Make(RewriteServices& services,
                                                             std::optional<RewriteSession> session,
                                                             std::optional<std::string> message,
                                                             std::optional<FrontWindow> source, bool needsModel) {
  auto model = std::make_shared<RewriteWindowModel>(Private{}, services);
  model->settings_ = services.CurrentSettings().Valid();
  // Needs the validated settings from the line above. A true answer is also what allows Auto to be
  // dereferenced on the next line.
  model->runsAtOnce_ = session && session->AutoRuns(model->settings_);
  if (model->runsAtOnce_) model->picked_ = {*model->settings_.Auto};
  model->original_ = session ? session->Text : std::string();
  model->text_ = model->original_;
  model->status_ = message ? *message : session ? session->Status : std::string();
  if (session) model->badge_ = services.ModelName();
  // Moved only now, because the text, status and badge above still read the session.
  model->session_ = std::move(session);
  model->source_ = std::move(source);
  model->needsModel_ = needsModel;
  model->Fill();
  return model;
}

std::string RewriteWindowModel::CancelLabel() const {
  if (busy_) return "Stop";
  // Once a rewrite has arrived there is nothing left to cancel, so the button only closes.
  return !session_ || copyShown_ ? "Close" : "Cancel";
}

std::string RewriteWindowModel::PutBackLabel() const {
  return pastedIntoApp_ ? "Undo the paste in the app" : "Put it back in the box";
}

std::string RewriteWindowModel::PutBackTooltip() const {
  return pastedIntoApp_
             ? "Presses Ctrl+Z in the app once: it undoes the app's last change, so use it before typing there."
             : std::string();
}

bool RewriteWindowModel::Picked(const std::string& preset) const {
  return std::find(picked_.begin(), picked_.end(), preset) != picked_.end();
}

std::string RewriteWindowModel::CountLine() const { return CountText(text_); }

// Characters are UTF-16 units, so an emoji outside the basic plane counts as two: "Hi 😀" gives 2
// words and 5 characters.
std::string RewriteWindowModel::CountText(std::string_view text) {
  if (text.empty()) return {};
  const std::size_t words = WordCount(text);
  return Grouped(words) + (words == 1 ? " word" : " words") + " · " + Grouped(Utf16Length(text)) + " characters";
}

void RewriteWindowModel::Loaded() {
  if (!open_) return;
  FocusWanted.Raise(!session_                ? RewriteFocus::Cancel
                    : session_->Text.empty() ? RewriteFocus::Text
                                             : RewriteFocus::Instruction);
  if (runsAtOnce_) Submit();
}

void RewriteWindowModel::SetText(std::string text) {
  // Typing is not recorded in the history; only Put records a replacement.
  text_ = std::move(text);
  Notify();
}

void RewriteWindowModel::SetInstruction(std::string text) {
  instruction_ = std::move(text);
  Notify();
}

void RewriteWindowModel::SetStatus(std::string status) {
  status_ = std::move(status);
  Notify();
}

void RewriteWindowModel::SetBusy(bool busy) {
  busy_ = busy;
  Notify();
}

void RewriteWindowModel::Put(std::string text) {
  // Must run before the move, while both the old and the new text are intact.
  history_.Replaced(text_, text);
  text_ = std::move(text);
  Notify();
}

// The rewrite's stop source is kept, so RewriteRun still recognises its run and can report the
// stop. The explanation's is dropped, so ExplainRun finds none and leaves the model alone.
void RewriteWindowModel::CancelWork() {
  if (rewriteCancel_) rewriteCancel_->request_stop();
  if (explainCancel_) explainCancel_->request_stop();
  explainCancel_.reset();
}

void RewriteWindowModel::Start(Task<void> work, const char* what, bool rewrite) {
  // The log function is copied, so a failure is logged even when the model is gone. `what` is kept
  // as a bare pointer and must outlive the work; the callers pass literals.
  StartDetached(std::move(work), [weak = weak_from_this(), log = services_.Log, what, rewrite](std::exception_ptr error) {
    log(what + DescribeException(error));
    const auto self = weak.lock();
    if (!rewrite || !self || !self->open_) return;
    self->busy_ = false;
    self->SetStatus("⚠ Something went wrong. Try again.");
  });
}

void RewriteWindowModel::Submit() {
  if (!open_ || !session_ || busy_) return;
  // Only the copy sent to the rewriter is normalised; the box keeps its own line endings.
  const std::string text = LineEndingsToLf(text_);
  if (const auto problem = RewriteSession::Problem(text)) {
    SetStatus(*problem);
    FocusWanted.Raise(RewriteFocus::Text);
    return;
  }
  // A window opened with an empty box takes its first submitted text as the original. Later
  // rewrites leave it, so PutBack returns to that first text.
  if (original_.empty()) original_ = text_;
  // Collected in the order of the buttons, not of the clicks: with buttons A and B, picking B and
  // then A still sends A, B.
  std::vector<std::string> chosen;
  for (const auto& preset : *settings_.Presets) {
    if (Picked(preset)) chosen.push_back(preset);
  }
  const std::string instruction = TextRewriter::Instruction(chosen, instruction_);
  // Must come before the new stop source replaces the old one, which could then no longer be
  // signalled.
  CancelWork();
  explanationShown_ = false;
  rewriteCancel_.emplace();
  SetBusy(true);
  Start(RewriteRun(weak_from_this(), services_, text, instruction, rewriteCancel_->get_token()), "Rewrite failed: ", true);
}

Task<void> RewriteWindowModel::RewriteRun(std::weak_ptr<RewriteWindowModel> weak, RewriteServices& services,
                                          std::string text, std::string instruction, std::stop_token cancel) {
  const TextStatus status = [weak, &ui = services.Ui](const std::string& line) {
    ui.Post([weak, line] {
      // The busy check keeps a late progress line from overwriting the final status.
      if (const auto self = weak.lock(); self && self->open_ && self->busy_) self->SetStatus(line);
    });
  };
  Result<std::string> result = co_await services.Rewriter.RewriteAsync(text, instruction, services.Ui, cancel, status);
  const auto self = weak.lock();
  // Tokens are equal only when they share a stop state, so a run that a later Submit replaced ends
  // here.
  if (!self || !self->open_ || !self->rewriteCancel_ || self->rewriteCancel_->get_token() != cancel) co_return;
  self->busy_ = false;
  // Tested before the result, so a stop is reported as such whether the rewriter failed or still
  // finished.
  if (cancel.stop_requested()) {
    self->SetStatus("Stopped. Pick another prompt and Rewrite, or Cancel.");
    co_return;
  }
  if (!result.Ok()) {
    services.Log("Rewrite failed: " + *result.Error());
    self->SetStatus("⚠ " + *result.Error());
    co_return;
  }
  const std::string rewritten = LineEndingsToLf(result.Value());
  services.Log("Rewrite: " + std::to_string(Utf16Length(text)) + " → " + std::to_string(Utf16Length(rewritten)) +
               " characters.");
  self->rewriteCancel_.reset();
  auto [sentence, paste] = self->session_->Finish();
  // Goes through Put, so Undo in the box can return to the text before the rewrite.
  self->Put(rewritten);
  self->originalShown_ = self->original_;
  self->originalVisible_ = true;
  self->copyShown_ = true;
  self->SetStatus(sentence);
  // Kept so that switching explanations on later can still explain this rewrite.
  self->last_ = LastResult{text, rewritten, instruction};
  // Starts its own task and does not hold up the paste.
  if (self->settings_.Explain) self->Explain();
  if (!paste) {
    self->FocusWanted.Raise(RewriteFocus::Text);
    co_return;
  }
  self->SetStatus("Pasting into the app…");
  if (!self->source_) {
    self->session_->Pasted = false;
    self->SetStatus("⚠ The rewrite was not pasted, so it is here and on the clipboard: paste it with Ctrl+V.");
    co_return;
  }
  self->Start(PasteRun(weak, services, *self->source_, rewritten, sentence), "Rewrite failed: ", true);
}

Task<void> RewriteWindowModel::PasteRun(std::weak_ptr<RewriteWindowModel> weak, RewriteServices& services,
                                        FrontWindow source, std::string text, std::string finished) {
  // Bringing the app back to the front can block, so it must not run on the UI thread.
  co_await ResumeOn(services.Pool);
  bool pasted = false;
  if (BringBack(services.Foreground, source.Id)) {
    // Both callbacks capture services and copies, not the model, so they work after the window has
    // closed.
    auto onFailed = [&paster = services.Paster, show = services.ShowError, text] {
      if (paster.Copy(text)) show("The rewrite could not be pasted, so it is on the clipboard: paste it with Ctrl+V.");
    };
    auto stillInFront = [&foreground = services.Foreground, id = source.Id] { return foreground.HoldsFocus(id); };
    pasted = co_await services.Paster.Paste(text, std::move(onFailed), std::move(stillInFront), true);
  } else {
    services.Log("Rewrite: the app the text came from did not come back to the front, so the rewrite was copied "
                 "instead of pasted.");
    services.ShowError(services.Paster.Copy(text)
                           ? "The app you were in did not come back to the front, so the rewrite is on the clipboard: "
                             "paste it with Ctrl+V."
                           : "The app you were in did not come back to the front, and the clipboard was busy. Try "
                             "again.");
  }
  // The paste is done whether or not the window is still open; only the report below needs the
  // model.
  co_await ResumeOn(services.Ui);
  const auto self = weak.lock();
  if (!self || !self->open_) co_return;
  if (pasted) {
    // From now on PutBack also undoes the paste in the app.
    self->pastedIntoApp_ = true;
    self->SetStatus(finished);
  } else {
    self->session_->Pasted = false;
    self->SetStatus("⚠ The rewrite was not pasted, so it is here and on the clipboard: paste it with Ctrl+V.");
  }
}

void RewriteWindowModel::Explain() {
  if (!last_) return;
  // An explanation still running is about an older result; the new stop source makes its answer
  // fail the check in ExplainRun.
  if (explainCancel_) explainCancel_->request_stop();
  explainCancel_.emplace();
  explanationShown_ = true;
  explaining_ = true;
  explanation_ = "Explaining the changes…";
  Notify();
  // The copied stop source shares its state with the member, so the two compare equal until the
  // member is replaced or reset.
  Start(ExplainRun(weak_from_this(), services_, last_->Text, last_->Result, last_->Instruction, *explainCancel_),
        "Rewrite: the explanation failed: ", false);
}

Task<void> RewriteWindowModel::ExplainRun(std::weak_ptr<RewriteWindowModel> weak, RewriteServices& services,
                                          std::string text, std::string result, std::string instruction,
                                          std::stop_source cancel) {
  Result<std::string> explained =
      co_await services.Rewriter.ExplainAsync(text, result, instruction, services.Ui, cancel.get_token());
  const auto self = weak.lock();
  if (!self || !self->open_ || !self->explainCancel_ || *self->explainCancel_ != cancel) co_return;
  self->explaining_ = false;
  // A cancellation is told from a failure by the exact text "Cancelled.", so this must match the
  // rewriter's wording.
  if (explained.Ok()) {
    self->explanation_ = explained.Value();
  } else if (*explained.Error() == "Cancelled.") {
    self->explanation_.clear();
  } else {
    services.Log("Rewrite: the explanation failed: " + *explained.Error());
    self->explanation_ = "⚠ " + *explained.Error();
  }
  self->Notify();
}

void RewriteWindowModel::CancelOrStop() {
  if (busy_ && rewriteCancel_) {
    // The window stays open and busy until RewriteRun resumes and shows that it stopped.
    rewriteCancel_->request_stop();
    return;
  }
  Close();
}

void RewriteWindowModel::Close() {
  if (!open_) return;
  // A CloseWanted handler may release the last outside reference, so this one keeps the model
  // alive to the end of the call.
  const auto keep = shared_from_this();
  // Cleared before the event, so a window that calls Close again while closing returns at once.
  open_ = false;
  CancelWork();
  CloseWanted.Raise();
}

void RewriteWindowModel::OpenSettings() {
  Close();
  services_.OpenSettings();
}

void RewriteWindowModel::PutBack() {
  if (!open_ || busy_) return;
  // The replaced rewrite goes into the history, which is what lets Ctrl+Z bring it back.
  Put(original_);
  if (!pastedIntoApp_) {
    SetStatus("The original text is back in the box. Ctrl+Z brings the rewrite back.");
    return;
  }
  // Cleared before the undo starts, so a second press restores only the box and sends no further
  // Ctrl+Z to the app.
  pastedIntoApp_ = false;
  Notify();
  Start(UndoRun(weak_from_this(), services_, source_), "Rewrite: undoing the paste failed: ", false);
}

Task<void> RewriteWindowModel::UndoRun(std::weak_ptr<RewriteWindowModel> weak, RewriteServices& services,
                                       std::optional<FrontWindow> source) {
  co_await ResumeOn(services.Pool);
  // Also the answer when the source window is unknown, since the branch below is then skipped.
  ITextPaster::UndoOutcome outcome = ITextPaster::UndoOutcome::NotInFront;
  if (source && BringBack(services.Foreground, source->Id)) {
    outcome = co_await services.Paster.UndoAsync(
        [&foreground = services.Foreground, id = source->Id] { return foreground.HoldsFocus(id); });
  }
  co_await ResumeOn(services.Ui);
  if (const auto self = weak.lock(); self && self->open_) self->SetStatus(UndoText(outcome));
}

bool RewriteWindowModel::Undo() { return Show(history_.Undo(text_)); }

bool RewriteWindowModel::Redo() { return Show(history_.Redo(text_)); }

bool RewriteWindowModel::Show(std::optional<std::string> text) {
  if (!text) return false;
  // Sets the text directly: Put would record the step through the history as a new replacement.
  text_ = std::move(*text);
  Notify();
  return true;
}

void RewriteWindowModel::CopyResult() {
  const std::string text = LineEndingsToLf(text_);
  // The same check as in Submit, so a text that could not be submitted is not copied either.
  if (const auto problem = RewriteSession::Problem(text)) {
    SetStatus(*problem);
    return;
  }
  SetStatus(services_.Paster.Copy(text) ? "Copied." : "Could not copy: the clipboard is busy. Try again.");
}

// Brings the picks and the edit mode in line with the settings: picks whose button is gone are
// dropped, and edit mode ends when no button is left.
void RewriteWindowModel::Fill() {
  std::erase_if(picked_, [&](const std::string& preset) { return !RewriteSettings::Has(*settings_.Presets, preset); });
  if (settings_.Presets->empty()) editMode_ = false;
  Notify();
}

std::string RewriteWindowModel::HotkeyStatus(const std::optional<std::string>& preset) {
  return preset ? "The hotkey now rewrites with “" + *preset + "” straight away."
                : std::string("The hotkey now opens this window and waits.");
}

void RewriteWindowModel::Change(const RewriteSettings& next, const std::string& message) {
  // Applied before saving, so the change holds for this window even when it cannot be stored.
  settings_ = next.Valid();
  const bool saved = services_.SaveSettings(settings_);
  Fill();
  SetStatus(saved ? message
                  : "⚠ The buttons could not be saved (Pelmorant's settings file could not be read), so they last "
                    "only until this window closes.");
}

void RewriteWindowModel::TogglePicked(const std::string& preset, bool pressed) {
  // A press that matches the current state is ignored, which keeps a preset from being listed
  // twice.
  if (busy_ || pressed == Picked(preset) || !RewriteSettings::Has(*settings_.Presets, preset)) return;
  if (pressed) {
    picked_.push_back(preset);
  } else {
    std::erase(picked_, preset);
  }
  Notify();
}

void RewriteWindowModel::RemovePreset(const std::string& preset) {
  if (busy_) return;
  Change(settings_.Remove(preset), "Removed “" + preset + "”.");
}

void RewriteWindowModel::SetAutoPreset(const std::optional<std::string>& preset) {
  // Validated before the sentence is made, so the status names the choice the settings ended up
  // with.
  const RewriteSettings next = settings_.WithAuto(preset).Valid();
  Change(next, HotkeyStatus(next.Auto));
}

void RewriteWindowModel::SaveAsButton() {
  if (busy_) return;
  if (const auto problem = settings_.AddProblem(instruction_)) {
    SetStatus(*problem);
    FocusWanted.Raise(RewriteFocus::Instruction);
    return;
  }
  const RewriteSettings next = settings_.Add(instruction_);
  const std::string preset = next.Presets->back();
  // Picked directly, since TogglePicked would refuse a preset the settings do not hold yet. Change
  // then installs the settings before Fill checks the picks, so this one stays.
  picked_.push_back(preset);
  instruction_.clear();
  Change(next, "Saved “" + preset + "” as a button. Right-click it to remove it, or to rewrite with it when the hotkey "
                   "is pressed.");
}

void RewriteWindowModel::SetExplain(bool on) {
  if (on == settings_.Explain) return;
  Change(settings_.WithExplain(on),
         on ? "After each rewrite, the model says what it changed and why." : "Explanations are off.");
  if (on) {
    // During a rewrite nothing starts here, because RewriteRun explains its own result at the end.
    if (last_ && !busy_) Explain();
    return;
  }
  if (explainCancel_) explainCancel_->request_stop();
  // Without a stop source ExplainRun discards its answer, so a late one cannot refill the hidden
  // panel.
  explainCancel_.reset();
  explanationShown_ = false;
  explaining_ = false;
  Notify();
}

void RewriteWindowModel::SetEditMode(bool on) {
  if (busy_) return;
  if (on && settings_.Presets->empty()) return;
  editMode_ = on;
  Fill();
  if (on) {
    // Leaving edit mode shows this sentence again, in place of whatever the removals reported.
    savedStatus_ = status_;
    SetStatus("Click a button to remove it. Click Edit again when done.");
  } else {
    SetStatus(savedStatus_);
  }
}

std::vector<std::string> RewriteWindowModel::HotkeyChoices() const {
  std::vector<std::string> choices{kOpenAndWait};
  for (const auto& preset : *settings_.Presets) choices.push_back("Rewrite with “" + preset + "”");
  return choices;
}

int RewriteWindowModel::HotkeyChoice() const {
  if (!settings_.Auto) return 0;
  const auto& presets = *settings_.Presets;
  const auto found = std::find(presets.begin(), presets.end(), *settings_.Auto);
  // Entry 0 is waiting, so presets are shifted by one: the third preset, at position 2, is choice
  // 3. A preset no longer in the list also reads as waiting.
  return found == presets.end() ? 0 : static_cast<int>(found - presets.begin()) + 1;
}

void RewriteWindowModel::ChooseHotkey(int index) {
  const auto& presets = *settings_.Presets;
  if (busy_ || index < 0 || index > static_cast<int>(presets.size())) return;
  // A copy, because the settings that own the list are replaced below. With two presets the valid
  // indexes are 0 to 2, and 2 means the second preset.
  const std::optional<std::string> choice =
      index == 0 ? std::nullopt : std::optional<std::string>(presets[static_cast<std::size_t>(index) - 1]);
  // Selecting the current entry again, as a refreshed list may do, saves nothing.
  if (choice == settings_.Auto) return;
  settings_ = settings_.WithAuto(choice).Valid();
  if (!services_.SaveSettings(settings_)) {
    SetStatus("⚠ The choice could not be saved (Pelmorant's settings file could not be read).");
    return;
  }
  Fill();
  SetStatus(HotkeyStatus(settings_.Auto));
}

}  // namespace pelmorant
