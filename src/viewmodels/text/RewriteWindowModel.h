#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "model/core/Event.h"
#include "model/core/Task.h"
#include "model/rewrite/RewriteSession.h"
#include "model/rewrite/TextHistory.h"
#include "viewmodels/text/RewriteServices.h"

namespace pelmorant {

// Which element of the rewrite window takes the keyboard focus.
enum class RewriteFocus { Instruction, Text, Cancel };

// One opening of the rewrite window: its text, status line, prompt buttons and the rewrites,
// explanations, pastes and undos it runs. Lives on the UI thread in a shared_ptr; work that
// finishes after the window closed leaves it untouched.
class RewriteWindowModel : public std::enable_shared_from_this<RewriteWindowModel> {
 public:
  // `source` is the window the text came from; none when no X window was in front.
  static std::shared_ptr<RewriteWindowModel> Make(RewriteServices& services, std::optional<RewriteSession> session,
                                                  std::optional<std::string> message, std::optional<FrontWindow> source,
                                                  bool needsModel);

  // Raised on the UI thread after any state below changed.
  Event<> Changed;
  // The window should move the focus.
  Event<RewriteFocus> FocusWanted;
  // The window should close (the model is already closed).
  Event<> CloseWanted;
  // The window should come to the front.
  Event<> ActivateWanted;

  bool HasSession() const { return session_.has_value(); }
  bool NeedsModel() const { return needsModel_; }
  const std::optional<FrontWindow>& Source() const { return source_; }
  std::int32_t Width() const { return HasSession() ? 600 : 480; }
  std::int32_t Height() const { return HasSession() ? 700 : 260; }
  const std::string& Text() const { return text_; }
  const std::string& Instruction() const { return instruction_; }
  const std::string& Status() const { return status_; }
  const std::string& OriginalText() const { return originalShown_; }
  bool OriginalShown() const { return originalVisible_; }
  std::optional<std::string> ModelBadge() const { return badge_; }
  bool Busy() const { return busy_; }
  bool CopyShown() const { return copyShown_; }
  std::string CancelLabel() const;
  bool PastedIntoApp() const { return pastedIntoApp_; }
  std::string PutBackLabel() const;
  std::string PutBackTooltip() const;
  bool ExplanationShown() const { return explanationShown_; }
  bool Explaining() const { return explaining_; }
  const std::string& ExplanationText() const { return explanation_; }
  const RewriteSettings& Settings() const { return settings_; }
  bool Picked(const std::string& preset) const;
  bool EditMode() const { return editMode_; }
  // "12 words · 1,234 characters", or empty for an empty text.
  std::string CountLine() const;
  bool IsOpen() const { return open_; }
  // The services this model runs on, for the next model of the same rewriter.
  RewriteServices& Services() const { return services_; }
  // A new hotkey press may close this window and start again: no rewrite runs in it.
  bool Replaceable() const { return !busy_; }
  void Activate() { ActivateWanted.Raise(); }

  // The window has loaded: moves the focus, and rewrites at once when the session asks to.
  void Loaded();
  // The user edited the boxes.
  void SetText(std::string text);
  void SetInstruction(std::string text);
  // Rewrites the box's text with the picked presets and the instruction.
  void Submit();
  // Closes when idle, stops the running rewrite when busy.
  void CancelOrStop();
  // Puts the original back in the box, and undoes the paste in the app when there was one.
  void PutBack();
  // The window's history; false when it had nothing, so the box's own undo or redo should run.
  bool Undo();
  bool Redo();
  void CopyResult();
  void OpenSettings();
  // Closing the window by any means: cancels what runs in it.
  void Close();

  // Prompt buttons and their settings.
  void TogglePicked(const std::string& preset, bool pressed);
  void RemovePreset(const std::string& preset);
  void SetAutoPreset(const std::optional<std::string>& preset);
  void SaveAsButton();
  void SetExplain(bool on);
  void SetEditMode(bool on);
  // The hotkey choice list's items and which is selected.
  std::vector<std::string> HotkeyChoices() const;
  int HotkeyChoice() const;
  void ChooseHotkey(int index);

  // Counts, for the count line.
  static std::string CountText(std::string_view text);

  struct Private;
  RewriteWindowModel(Private, RewriteServices& services);

 private:
  void SetStatus(std::string status);
  void SetBusy(bool busy);
  void Put(std::string text);
  // Shows a text the history gave back; false without one.
  bool Show(std::optional<std::string> text);
  void Notify() { Changed.Raise(); }
  void Fill();
  void Change(const RewriteSettings& next, const std::string& message);
  void Explain();
  void CancelWork();
  static std::string HotkeyStatus(const std::optional<std::string>& preset);
  static Task<void> RewriteRun(std::weak_ptr<RewriteWindowModel> weak, RewriteServices& services, std::string text,
                               std::string instruction, std::stop_token cancel);
  static Task<void> ExplainRun(std::weak_ptr<RewriteWindowModel> weak, RewriteServices& services, std::string text,
                               std::string result, std::string instruction, std::stop_source cancel);
  static Task<void> PasteRun(std::weak_ptr<RewriteWindowModel> weak, RewriteServices& services, FrontWindow source,
                             std::string text, std::string finished);
  static Task<void> UndoRun(std::weak_ptr<RewriteWindowModel> weak, RewriteServices& services,
                            std::optional<FrontWindow> source);
  // Runs `work`; a failure is logged after `what`, and with `rewrite` also ends busy with a sentence.
  void Start(Task<void> work, const char* what, bool rewrite);

  RewriteServices& services_;
  std::optional<RewriteSession> session_;
  std::optional<FrontWindow> source_;
  bool needsModel_ = false;
  RewriteSettings settings_;
  std::vector<std::string> picked_;
  bool runsAtOnce_ = false;
  std::string original_;
  TextHistory history_;
  bool editMode_ = false;
  bool pastedIntoApp_ = false;
  struct LastResult {
    std::string Text, Result, Instruction;
  };
  std::optional<LastResult> last_;
  std::optional<std::stop_source> rewriteCancel_, explainCancel_;
  std::string savedStatus_;
  bool open_ = true;

  std::string text_, instruction_, status_, originalShown_, explanation_;
  std::optional<std::string> badge_;
  bool originalVisible_ = false, busy_ = false, copyShown_ = false, explanationShown_ = false, explaining_ = false;
};

}  // namespace pelmorant
